#pragma once
// The log in a Qt program: Qt's messages go to the program's log as well as
// where Qt sends them, and QT_LOGGING_RULES decides which lines of the
// GUI-free cores are kept, by the same category names (debug off, info on
// unless the rules say otherwise).

namespace platform_qt {

// Call once in main(), after the log session is open and before other
// threads log.
void route_qt_messages_to_log();

}  // namespace platform_qt

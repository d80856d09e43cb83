#pragma once
// The pictures the main window shows when it first appears, decoded on a
// thread of their own while main() and the window's constructor get on with
// the rest (see ui::art::preload).

namespace shell {

void preload_window_artwork();

}  // namespace shell

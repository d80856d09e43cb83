#pragma once
// Downloads of every embedded browser and viewer of a profile (attachments,
// exports, "Save page", "Save link") go where the user says through the
// save-file seam, starting in the user's download folder under the name the
// server suggests; a download that fails says so.

class QWebEngineProfile;
class QWidget;

namespace ui {

// Handles the downloads `profile` asks for while `owner` lives; the save
// dialog and the failure message belong to `owner`.
void save_downloads(QWebEngineProfile* profile, QWidget* owner);

}  // namespace ui

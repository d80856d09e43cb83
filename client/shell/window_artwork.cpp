#include "client/shell/window_artwork.h"

#include "client/ui/artwork.h"

namespace shell {

void preload_window_artwork()
{
    namespace art = ui::art;
    // In the order the window asks for them, so the first ones are ready
    // first. A picture left out is only decoded where it is asked for.
    art::preload({art::design_background,  art::app_icon,         art::computer_warning,
                  art::check_now_down,     art::check_now_hover,  art::check_now,
                  art::checkup_idle,       art::checkup_progress, art::tick,
                  art::separator,          art::separator_alt,    art::signed_out_panel,
                  art::search_idle,        art::search_button,    art::publish_idle,
                  art::feature_wechat,     art::highlight_hover,  art::highlight,
                  art::close_down,         art::close_hover,      art::close,
                  art::minimise_down,      art::minimise_hover,   art::minimise,
                  art::skin_down,          art::skin_hover,       art::skin,
                  art::menu_down,          art::menu_hover,       art::menu,
                  art::feature_checkup,    art::feature_content,  art::feature_mobile,
                  art::feature_statistics, art::feature_order,    art::feature_marketing,
                  art::feature_publishing, art::feature_regional, art::sign_in,
                  art::sign_in_hover,      art::register_,        art::register_hover,
                  art::sign_out,           art::sign_out_hover,   art::connected});
}

}  // namespace shell

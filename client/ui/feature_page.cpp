/*
 * Emits again_requested only if something listens; otherwise returns false.
 */
#include "client/ui/feature_page.h"

#include <QMetaMethod>

namespace ui {

bool FeaturePage::request_again(WhenBusy when_busy)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&FeaturePage::again_requested)))
        return false;
    Q_EMIT again_requested(when_busy);
    return true;
}

}  // namespace ui

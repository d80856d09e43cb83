/*
 * Builds skin paths and names from a run directory and a number, and maps a name back to its
 * number. For example, "/opt/app" and 3 give "/opt/app/皮肤资源/皮肤3.jpg".
 */
#include "client/shell/skin_files.h"

#include "client/ui/scaled_picture.h"

namespace shell {

QString skin_folder(const QString& run_dir)
{
    return run_dir + QStringLiteral("/皮肤资源");
}

QString skin_file(const QString& run_dir, int number)
{
    return skin_folder(run_dir) + QLatin1Char('/') + skin_name(number) + QStringLiteral(".jpg");
}

QPixmap read_skin(const QString& run_dir, int number)
{
    return ui::read_pixmap(skin_file(run_dir, number));
}

QString skin_name(int number)
{
    // The number is not range-checked, so 0 or 7 also give a name.
    return QStringLiteral("皮肤") + QString::number(number);
}

std::optional<int> skin_number(const QString& name)
{
    for (int n = 1; n <= kSkinCount; ++n)
        if (name == skin_name(n))
            return n;
    return std::nullopt;
}

}  // namespace shell

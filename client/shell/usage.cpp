#include "client/shell/usage.h"

#include "version/version.h"

#include <initializer_list>
#include <string_view>

namespace shell {

namespace {

bool asks_for(int argc, const char* const* argv, std::initializer_list<std::string_view> names)
{
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == "--")
            return false;
        for (const std::string_view name : names)
            if (argument == name)
                return true;
    }
    return false;
}

}  // namespace

bool asks_for_help(int argc, const char* const* argv)
{
    return asks_for(argc, argv, {"-h", "--help", "-help"});
}

bool asks_for_version(int argc, const char* const* argv)
{
    return asks_for(argc, argv, {"--version"});
}

std::string version_text()
{
    return "varnel " + std::string(version::kNumber) + "\n";
}

std::string usage_text()
{
    return "用法：varnel [选项]\n"
           "Varnel智能营销网站：网站体检、关键词排名查询、网站后台与信息发布。\n"
           "\n"
           "选项：\n"
           "  --run-dir <目录>     config.ini 与皮肤所在的目录（默认：程序所在的目录）\n"
           "  --config-dir <目录>  本用户的设置目录（默认：$XDG_CONFIG_HOME/varnel）\n"
           "  -h, --help           显示本帮助并退出\n"
           "  --version            显示版本并退出\n"
           "\n"
           "已在运行时，再次启动会让正在运行的窗口回到前台。\n";
}

}  // namespace shell

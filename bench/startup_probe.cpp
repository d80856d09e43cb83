// Starts a GUI program on the X display and reports how long it took until
// its window with a given title was mapped, then, once the program has
// settled, the proportional set size (PSS) of its whole process tree:
// the program and every process below it (a web engine's helpers).
//
//   startup_probe --title TITLE [--settle SECONDS] [--limit SECONDS] -- PROGRAM [ARGS...]
//
// Prints one line: "map_ms=... cpu_ms=... pss_kb=... processes=N", cpu_ms
// being the time the program's main thread had spent on a processor when
// the window was mapped (less sensitive to a busy machine). The program is
// ended afterwards (SIGTERM to its process group, SIGKILL when it lingers).
// Exit code 0 when both figures were taken.

#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
    std::string title;
    double settle_s = 3.0;
    double limit_s = 60.0;
    std::vector<std::string> command;
};

std::optional<Options> parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (i + 1 >= argc)
            return std::nullopt;
        if (arg == "--title")
            options.title = argv[++i];
        else if (arg == "--settle")
            options.settle_s = std::atof(argv[++i]);
        else if (arg == "--limit")
            options.limit_s = std::atof(argv[++i]);
        else
            return std::nullopt;
    }
    if (options.title.empty() || options.command.empty())
        return std::nullopt;
    return options;
}

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return result;
}

std::string text_property(xcb_connection_t* x, xcb_window_t window, xcb_atom_t property,
                          xcb_atom_t type)
{
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x, xcb_get_property(x, 0, window, property, type, 0, 1024), nullptr);
    std::string text;
    if (reply && reply->format == 8)
        text.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply)));
    std::free(reply);
    return text;
}

// Every process below `root`, `root` included, from the parent links in /proc.
std::vector<pid_t> process_tree(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // The command name is in parentheses and may hold blanks: read after the last ')'.
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2)
            children.emplace(parent, std::stoi(name));
    }
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        const auto [first, last] = children.equal_range(tree[i]);
        for (auto it = first; it != last; ++it)
            tree.push_back(it->second);
    }
    return tree;
}

// Time on a processor of a process's main thread, in milliseconds.
double main_thread_cpu_ms(pid_t pid)
{
    std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    schedstat >> ns;
    return ns / 1e6;
}

long pss_kb(pid_t pid)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    for (std::string line; std::getline(rollup, line);)
        if (line.rfind("Pss:", 0) == 0)
            return std::atol(line.c_str() + 4);
    return 0;
}

long tree_pss_kb(pid_t root, std::size_t* processes)
{
    const std::vector<pid_t> tree = process_tree(root);
    long total = 0;
    for (pid_t pid : tree)
        total += pss_kb(pid);
    *processes = tree.size();
    return total;
}

struct Mapped {
    Clock::time_point at;
    double cpu_ms = 0;
};

// Waits for the MapNotify of a top-level window titled `title`.
std::optional<Mapped> wait_for_map(xcb_connection_t* x, const std::string& title,
                                   Clock::time_point deadline, pid_t child)
{
    const xcb_atom_t net_wm_name = atom(x, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(x, "UTF8_STRING");
    const int fd = xcb_get_file_descriptor(x);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(x)) {
            const auto now = Clock::now();
            const double cpu_ms = main_thread_cpu_ms(child);
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window =
                mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
            std::free(event);
            if (mapped && (text_property(x, window, net_wm_name, utf8) == title ||
                           text_property(x, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING) == title))
                return Mapped{now, cpu_ms};
        }
        if (xcb_connection_has_error(x) || ::waitpid(child, nullptr, WNOHANG) == child)
            return std::nullopt;
        pollfd waiting{fd, POLLIN, 0};
        ::poll(&waiting, 1, 50);
    }
    return std::nullopt;
}

void end_tree(pid_t child)
{
    ::kill(-child, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(child, nullptr, WNOHANG) == child)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Helpers that outlive their parent, and a parent that would not go.
    ::kill(-child, SIGKILL);
    ::waitpid(child, nullptr, WNOHANG);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<Options> options = parse(argc, argv);
    if (!options) {
        std::fprintf(stderr, "usage: startup_probe --title TITLE [--settle SECONDS] "
                             "[--limit SECONDS] -- PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x)) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    std::vector<std::string> command = options->command;
    std::vector<char*> args;
    for (std::string& arg : command)
        args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);  // its own group, so the whole tree can be ended
    pid_t child = -1;
    const auto start = Clock::now();
    const int spawned = ::posix_spawnp(&child, args[0], nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        std::fprintf(stderr, "startup_probe: cannot start %s: %s\n", args[0],
                     std::strerror(spawned));
        return 1;
    }

    const auto limit = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(options->limit_s));
    const auto mapped = wait_for_map(x, options->title, start + limit, child);
    xcb_disconnect(x);
    if (!mapped) {
        std::fprintf(stderr, "startup_probe: no window titled \"%s\" was mapped\n",
                     options->title.c_str());
        end_tree(child);
        return 1;
    }
    const double map_ms = std::chrono::duration<double, std::milli>(mapped->at - start).count();

    // Settled: the settle time has passed and the tree's PSS moved by less
    // than 1 % over the last half second.
    std::this_thread::sleep_for(std::chrono::duration<double>(options->settle_s));
    std::size_t processes = 0;
    long pss = tree_pss_kb(child, &processes);
    for (int i = 0; i < 40; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::size_t now_processes = 0;
        const long now = tree_pss_kb(child, &now_processes);
        const bool steady = std::labs(now - pss) * 100 < pss && now_processes == processes;
        pss = now;
        processes = now_processes;
        if (steady)
            break;
    }
    end_tree(child);
    std::printf("map_ms=%.1f cpu_ms=%.1f pss_kb=%ld processes=%zu\n", map_ms, mapped->cpu_ms, pss,
                processes);
    return 0;
}

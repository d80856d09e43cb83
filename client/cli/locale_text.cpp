#include "client/cli/locale_text.h"

#include "text/fold.h"
#include "text/utf8.h"

#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>

namespace cli {

namespace {

bool utf8_or_plain(std::string_view charset)
{
    const std::string name = text::to_lower_ascii(charset);
    return name == "utf-8" || name == "utf8" || name == "ansi_x3.4-1968" || name == "ascii" ||
           name == "us-ascii" || name.empty();
}

}  // namespace

std::string locale_charset()
{
    // The environment's LC_CTYPE is taken for a moment and the program's
    // put back. (newlocale would spare that, but glibc loses memory in it
    // whenever LOCPATH is set.)
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string previous = current ? current : "C";
    if (!std::setlocale(LC_CTYPE, ""))
        return "ANSI_X3.4-1968";
    std::string name = ::nl_langinfo(CODESET);
    std::setlocale(LC_CTYPE, previous.c_str());
    return name;
}

std::optional<std::string> locale_to_utf8(std::string_view bytes, std::string_view charset)
{
    if (utf8_or_plain(charset)) {
        if (!text::is_valid_utf8(bytes))
            return std::nullopt;
        return std::string(bytes);
    }
    const iconv_t cd = ::iconv_open("UTF-8", std::string(charset).c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    std::string out;
    std::string in(bytes);
    char* in_at = in.data();
    std::size_t in_left = in.size();
    bool ok = true;
    while (in_left > 0) {
        char buffer[256];
        char* out_at = buffer;
        std::size_t out_left = sizeof buffer;
        const std::size_t done = ::iconv(cd, &in_at, &in_left, &out_at, &out_left);
        out.append(buffer, static_cast<std::size_t>(out_at - buffer));
        if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;  // EILSEQ or EINVAL: not text of that charset
            break;
        }
    }
    ::iconv_close(cd);
    if (!ok || !text::is_valid_utf8(out))
        return std::nullopt;
    return out;
}

}  // namespace cli

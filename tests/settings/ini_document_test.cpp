// The INI document on raw GB18030 bytes: which names it accepts, and that an
// accepted name always reads back.

#include "client/settings/ini_document.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using settings::IniDocument;

TEST(IniDocumentTest, NamesAreAcceptedOnlyWhenTheyReadBack)
{
    const struct {
        const char* what;
        std::string name;
        bool valid;
    } cases[] = {
        {"ASCII", "version", true},
        {"GBK characters", "\xD3\xC3\xBB\xA7", true},
        {"trail byte that is \"]\"", "\x81\x5D", true},
        {"four-byte character", "\x94\x39\xFC\x36", true},
        {"byte 0x80 alone", "a\x80", true},
        {"byte 0xFF alone", "a\xFF", true},
        {"lead byte before an ASCII blank", "\x81 x", true},
        {"lone lead byte", "\x97", false},
        {"lone lead byte after a character", "\xD3\xC3\xBB", false},
        {"lead byte 0xFE at the end", "ab\xFE", false},
        {"four-byte start cut short", "\x81\x30\x81", false},
        {"blank at the end", "a ", false},
        {"closing bracket", "a]", false},
        {"equals sign", "a=b", false},
        {"comment start", ";a", false},
        {"opening bracket first", "[a", false},
        {"line break", "a\nb", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniDocument::valid_name(c.name), c.valid);
        if (!c.valid)
            continue;
        for (const std::string& before : {std::string(), std::string("[x]\nk=1\n")}) {
            // As a section and as a key, in a new file and in one that holds
            // another section.
            IniDocument doc(before);
            doc.set(c.name, c.name, "value");
            EXPECT_EQ(doc.value(c.name, c.name).value_or("<absent>"), "value");
            EXPECT_EQ(doc.value("x", "k").value_or("<absent>"), before.empty() ? "<absent>" : "1");
        }
    }
}

TEST(IniDocumentTest, SectionEndingInALoneLeadByteCouldNotBeFoundAgain)
{
    // What a writer that accepted the name would produce: the lead byte takes
    // the "]" as its trail byte, so the section header never closes.
    const IniDocument doc("[\x97]\n\xF9\x5D=1\n");
    EXPECT_FALSE(doc.value("\x97", "\xF9\x5D").has_value());
}

}  // namespace

// The message and status-string enums against the string table: every name
// has its string (with the words its comment quotes), no number has two
// names, and every numbered message and status string of the table has a
// name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/messages.h"
#include "resources/strings.h"

namespace {

struct NamedMessage {
    std::string Name;
    unsigned Number;
    std::string Quoted;   // the words the comment quotes
};

// The enumerators of `enumName` as written in the header, so that a name
// added later is checked without being listed here.
std::vector<NamedMessage> ReadMessageHeader(const char* enumName = "enum MessageNumber", const char* prefix = "Msg") {
    std::ifstream in(std::string(TESTS_DIR) + "/../resources/messages.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const size_t begin = s.find(enumName);
    const size_t end = s.find("};", begin);
    std::vector<NamedMessage> out;
    if (begin == std::string::npos || end == std::string::npos) return out;
    const std::string body = s.substr(begin, end - begin);
    const std::regex row(std::string("(") + prefix + R"re(\w+)\s*=\s*(\d+),[^\n"]*(?:"([^"]*)")?)re");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), row); it != std::sregex_iterator(); ++it)
        out.push_back({(*it)[1], static_cast<unsigned>(std::stoul((*it)[2])), (*it)[3]});
    return out;
}

const char* TableText(unsigned id) {
    for (size_t i = 0; i < StringTableCount; ++i)
        if (StringTable[i].Id == id) return StringTable[i].Text;
    return nullptr;
}

TEST(MessagesTest, EveryNamedMessageHasItsString) {
    const auto named = ReadMessageHeader();
    ASSERT_GE(named.size(), 40u) << "the enum was not found in resources/messages.h";
    std::map<unsigned, std::string> byNumber;
    for (const auto& m : named) {
        SCOPED_TRACE(m.Name);
        const char* text = TableText(m.Number + 1);
        ASSERT_NE(text, nullptr) << "message " << m.Number << " has no string " << m.Number + 1;
        ASSERT_FALSE(m.Quoted.empty()) << "the comment quotes no words";
        EXPECT_NE(std::string(text).find(m.Quoted), std::string::npos)
            << "string " << m.Number + 1 << " is \"" << text << "\"";
        const auto [it, fresh] = byNumber.emplace(m.Number, m.Name);
        EXPECT_TRUE(fresh) << "message " << m.Number << " is also named " << it->second;
    }
    // The parsed numbers are the compiled ones.
    EXPECT_EQ(byNumber.at(MsgBadAddress), "MsgBadAddress");
    EXPECT_EQ(byNumber.at(MsgDebugInfoFull), "MsgDebugInfoFull");
    EXPECT_EQ(byNumber.at(MsgTargetRunning), "MsgTargetRunning");
}

TEST(MessagesTest, EveryNumberedStringHasAName) {
    std::set<unsigned> named;
    for (const auto& m : ReadMessageHeader()) named.insert(m.Number);
    ASSERT_FALSE(named.empty());
    // The numbered messages are strings 1 to 126; the strings after them are
    // status texts, menus and window titles, named where they are used.
    for (size_t i = 0; i < StringTableCount; ++i) {
        const unsigned id = StringTable[i].Id;
        if (id > MsgTargetRunning + 1u) continue;
        EXPECT_TRUE(named.count(id - 1)) << "string " << id << " (\"" << StringTable[i].Text
                                         << "\") is message " << id - 1 << " without a name";
    }
}

// Status string n is string 721 + n, and they run to 735.
constexpr unsigned StatusStringFirst = 721, StatusStringLast = 735;

TEST(MessagesTest, EveryStatusStringIsNamedOnceWithItsWords) {
    const auto named = ReadMessageHeader("enum StatusStringCode", "Sts");
    ASSERT_EQ(named.size(), StatusStringLast - StatusStringFirst + 1) << "one name for each status string";
    std::set<unsigned> numbers;
    for (const auto& m : named) {
        SCOPED_TRACE(m.Name);
        const char* text = TableText(StatusStringFirst + m.Number);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text).find(m.Quoted), std::string::npos) << "string is \"" << text << "\"";
        EXPECT_TRUE(numbers.insert(m.Number).second) << "status string " << m.Number << " named twice";
    }
    EXPECT_EQ(TableText(StatusStringLast + 1), nullptr) << "a status string past the named ones";
}

}  // namespace

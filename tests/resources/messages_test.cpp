// The message enum against the string table: every named message has its
// string (with the words its comment quotes), no number has two names, and
// every numbered message of the table has a name.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "resources/messages.h"
#include "resources/strings.h"

namespace {

struct NamedMessage {
    std::string Name;
    unsigned Number;
    std::string Quoted;   // the words the comment quotes
};

// The enumerators as written in the header, so that a name added later is
// checked without being listed here.
std::vector<NamedMessage> ReadMessageHeader() {
    std::ifstream in(std::string(TESTS_DIR) + "/../resources/messages.h");
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    const size_t begin = s.find("enum MessageNumber");
    const size_t end = s.find("};", begin);
    std::vector<NamedMessage> out;
    if (begin == std::string::npos || end == std::string::npos) return out;
    const std::string body = s.substr(begin, end - begin);
    static const std::regex row(R"re((Msg\w+)\s*=\s*(\d+),[^\n"]*(?:"([^"]*)")?)re");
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

}  // namespace

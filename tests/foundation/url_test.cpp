#include "tavrolin/foundation/url.h"

#include <gtest/gtest.h>

#include "tavrolin/foundation/exception.h"

namespace tavrolin::foundation {
namespace {

using Query = std::optional<std::string_view>;

TEST(URL, FindsItsParts) {
    const struct {
        const char* text;
        const char* scheme;
        const char* host;
        const char* path;
        Query query;
        const char* last;
    } cases[] = {
        {"https://cdn.example.com/a/b.png?w=1&h=2#top", "https", "cdn.example.com", "/a/b.png",
         "w=1&h=2", "b.png"},
        {"HTTP://user:pass@Example.com:8080", "HTTP", "Example.com", "", {}, ""},
        {"http://[2001:db8::1]:80/x", "http", "2001:db8::1", "/x", {}, "x"},
        {"http://h/?", "http", "h", "/", "", "/"},
        {"http://h?a/b#c?d", "http", "h", "", "a/b", ""},
        {"http://h/a%20b/%C3%A4/", "http", "h", "/a b/ä", {}, "ä"},
        {"http://h/a%2Fb", "http", "h", "/a/b", {}, "a/b"},
        {"http://h/%FF", "http", "h", "/%FF", {}, "%FF"},
        {"http://h/..", "http", "h", "/..", {}, ".."},
        {"file:///var/x.gif", "file", "", "/var/x.gif", {}, "x.gif"},
        {"mailto:someone@example.com",
         "mailto",
         "",
         "someone@example.com",
         {},
         "someone@example.com"},
        {"app+x.1:", "app+x.1", "", "", {}, ""},
        {"//h/p", "", "h", "/p", {}, "p"},
        {"a/b:c", "", "", "a/b:c", {}, "b:c"},
        {"#only", "", "", "", {}, ""},
    };
    for (const auto& each : cases) {
        const auto url = URL::withString(each.text);
        ASSERT_TRUE(url) << each.text;
        EXPECT_EQ(url->absoluteString(), each.text);
        EXPECT_EQ(url->scheme(), each.scheme) << each.text;
        EXPECT_EQ(url->host(), each.host) << each.text;
        EXPECT_EQ(url->path(), each.path) << each.text;
        EXPECT_EQ(url->query(), each.query) << each.text;
        EXPECT_EQ(url->lastPathComponent(), each.last) << each.text;
    }
}

TEST(URL, RefusesWhatIsNoUrl) {
    for (const std::string_view text :
         {"", " ", "http://h/a b", "http://h/\n", "http://h/\x7F", "http://h/ä", "http://h/{x}",
          "http://h/%", "http://h/%4", "http://h/%4g", ":x", "1a:x", "a b:c", "http://h:8o/",
          "http://[::1/", "http://[::1]x/", "http://a]b/", "http://h/<", "http://h/\\"}) {
        EXPECT_FALSE(URL::withString(text)) << text;
    }
    EXPECT_FALSE(URL::withString(std::string_view("http://h/\0", 10)));
}

TEST(URL, MakesFileUrlsOfAbsolutePathsOnly) {
    const URL url = URL::fileURLWithPath("/media/50% off?#ä;x.png");
    EXPECT_EQ(url.absoluteString(), "file:///media/50%25%20off%3F%23%C3%A4;x.png");
    EXPECT_EQ(url.path(), "/media/50% off?#ä;x.png");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_TRUE(URL::withString("FILE:///x")->isFileURL());
    EXPECT_FALSE(URL::withString("files:///x")->isFileURL());
    EXPECT_THROW(URL::fileURLWithPath("media/x.png"), Exception);
}

TEST(URL, AppendsWithExactlyOneSlash) {
    const struct {
        const char* text;
        const char* component;
        const char* expected;
    } cases[] = {
        {"file:///media", "x.png", "file:///media/x.png"},
        {"file:///media//", "/x.png", "file:///media/x.png"},
        {"http://h", "a b?c", "http://h/a%20b%3Fc"},
        {"http://h/p?q=1#f", "x", "http://h/p/x?q=1#f"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(
            URL::withString(each.text)->appendingPathComponent(each.component).absoluteString(),
            each.expected);
    }
}

TEST(URL, ReplacesItsQueryAndKeepsTheRest) {
    URL url = *URL::withString("https://h/p?old=1#f");
    url.setQueryItems({{"a&b", "c=d"}, {"e", "ü +/?"}, {"empty", ""}});
    EXPECT_EQ(url.absoluteString(), "https://h/p?a%26b=c%3Dd&e=%C3%BC%20+/?&empty=#f");
    EXPECT_EQ(url.query(), "a%26b=c%3Dd&e=%C3%BC%20+/?&empty=");
    url.setQueryItems({});
    EXPECT_EQ(url.absoluteString(), "https://h/p#f");
    EXPECT_EQ(url.query(), std::nullopt);
    url.removeQuery();
    EXPECT_EQ(url.path(), "/p");
}

TEST(URL, PercentEncodingGoesBothWays) {
    EXPECT_EQ(percentEncodedForQuery("aZ0-._~!$&'()*+,;=:@/?"), "aZ0-._~!$&'()*+,;=:@/?");
    EXPECT_EQ(percentEncodedForQuery("a b%20#é"), "a%20b%2520%23%C3%A9");
    EXPECT_EQ(removingPercentEncoding("a%20b%25%c3%A9"), "a b%é");
    for (const std::string_view text : {"%", "a%2", "%zz", "%FF", "%C3"}) {
        EXPECT_EQ(removingPercentEncoding(text), std::nullopt) << text;
    }
}

TEST(Path, GivesItsLastComponentAndExtensionAsPlainText) {
    const struct {
        const char* path;
        const char* last;
        const char* extension;
    } cases[] = {
        {"/a/archive.tar.gz", "archive.tar.gz", "gz"},
        {"a.b/c", "c", ""},
        {"/a/x.png///", "x.png", "png"},
        {"/", "/", ""},
        {"///", "/", ""},
        {"", "", ""},
        {"/a/.x", ".x", ""},
        {"x.", "x.", ""},
        {"/a/..", "..", ""},
        {"http://h/a%2Fb.gif", "a%2Fb.gif", "gif"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(lastPathComponent(each.path), each.last) << each.path;
        EXPECT_EQ(pathExtension(each.path), each.extension) << each.path;
    }
}

}  // namespace
}  // namespace tavrolin::foundation

// The request head of the streamed upload: what the service sees before the body. The signed
// address's path and query reach it as given, the port only when it is not the scheme's own, and
// nothing in the type can add a header of its own.
#include "data/repositories/streamed_put.h"

#include <gtest/gtest.h>

using namespace vintorra;

namespace {

TEST(StreamedPutHead, CarriesTheAddressAsGivenAndNothingElse) {
    struct Case {
        const char *what;
        const char *url;
        QByteArray type;
        const char *head;
    };
    const Case cases[] = {
        {"a signed address", "https://files.example.com/b/k%20y?X-Sig=a%2Bb&e=1", "image/png",
         "PUT /b/k%20y?X-Sig=a%2Bb&e=1 HTTP/1.1\r\nHost: files.example.com\r\nContent-Type: image/png\r\n"
         "Content-Length: 42\r\nConnection: close\r\n\r\n"},
        {"a port of its own", "http://127.0.0.1:8080/up", "text/plain",
         "PUT /up HTTP/1.1\r\nHost: 127.0.0.1:8080\r\nContent-Type: text/plain\r\n"
         "Content-Length: 42\r\nConnection: close\r\n\r\n"},
        {"no path", "https://files.example.com:443", "a/b",
         "PUT / HTTP/1.1\r\nHost: files.example.com\r\nContent-Type: a/b\r\n"
         "Content-Length: 42\r\nConnection: close\r\n\r\n"},
        {"a line break in the type", "http://h/up", "text/plain\r\nX-Evil: 1",
         "PUT /up HTTP/1.1\r\nHost: h\r\nContent-Type: text/plainX-Evil: 1\r\n"
         "Content-Length: 42\r\nConnection: close\r\n\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StreamedPut::requestHead(QUrl(QString::fromLatin1(c.url)), c.type, 42), QByteArray(c.head)) << c.what;
}

} // namespace

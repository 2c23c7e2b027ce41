#pragma once
// Windows only. The program's text is bytes of the ANSI code page, but a
// console shows bytes in its own code page (the OEM one, 850 or 437), where
// "café" reads "cafÚ". While a Consoles object lives, standard output and
// standard error that are a console get the text through the console's UTF-16
// call; redirected ones get the ANSI bytes as before.

#include <windows.h>

#include <iosfwd>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace ravelbox::cli {

// A stream buffer writing ANSI bytes to a console as UTF-16. A double-byte
// character cut by the end of a piece waits for its second byte.
class ConsoleBuffer : public std::streambuf {
public:
    explicit ConsoleBuffer(HANDLE console);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize size) override;
    int sync() override;

private:
    HANDLE console_;
    std::string pending_;
};

class Consoles {
public:
    Consoles();
    ~Consoles();
    Consoles(const Consoles&) = delete;
    Consoles& operator=(const Consoles&) = delete;

private:
    struct Redirected {
        std::ostream* stream;
        std::streambuf* old;
        std::unique_ptr<ConsoleBuffer> buffer;
    };
    std::vector<Redirected> redirected_;
};

}  // namespace ravelbox::cli

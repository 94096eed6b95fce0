// Built with the project's own flags, this program reads from standard input into a 16-byte
// buffer as many bytes as its argument says. The compiler knows the buffer's size, so in a
// hardened build the read is checked: asking for more than 16 bytes stops the program with the
// C library's "buffer overflow detected" before anything is read.
#include <unistd.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    char buffer[16];
    const size_t count = std::strtoul(argv[1], nullptr, 10);
    const ssize_t got = read(STDIN_FILENO, buffer, count);
    return got >= 0 && buffer[0] == 0 ? 0 : 1;
}

// peak INPUT PROGRAM [ARGUMENT]...: runs PROGRAM with INPUT as its standard input and its output
// thrown away, and prints its exit status and its peak resident memory in KiB. Being small and
// freshly started, it does not lend its own memory to the child's figure.
#include <cstdio>

#ifdef __linux__
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

int main(int argc, char *argv[])
{
#ifdef __linux__
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INPUT PROGRAM [ARGUMENT]...\n", argv[0]);
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open(argv[1], O_RDONLY);
        const int out = open("/dev/null", O_WRONLY);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
            _exit(127);
        execv(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status))
        return 1;
    std::printf("%d %ld\n", WEXITSTATUS(status), usage.ru_maxrss);
    return 0;
#else
    (void)argc;
    (void)argv;
    std::fprintf(stderr,
                 "the peak of a child's memory is read with wait4, which this system lacks\n");
    return 1;
#endif
}

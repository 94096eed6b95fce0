#include "nestings.h"
#include "reasoncases.h"
#include "translatorcases.h"

#include <fstream>
#include <iostream>
#include <string>

// Writes the input of every case in the translator's table of cases into a file of its own, as
// the fuzzer's seed corpus, and adds every nested form deeply nested.

namespace {

bool writeSeed(const std::string &path, std::string_view input)
{
    std::ofstream seed(path, std::ios::binary);
    seed.write(input.data(), std::streamsize(input.size()));
    if (!seed)
        std::cerr << "cannot write " << path << '\n';
    return bool(seed);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " SEED_DIRECTORY\n";
        return 2;
    }
    const std::string directory = argv[1];

    int written = 0;
    for (const translatorcases::Table &table : translatorcases::tables) {
        for (const translatorcases::Case &row : table) {
            if (!writeSeed(directory + "/case-" + std::to_string(++written), row.input))
                return 1;
        }
    }
    // The typical mistakes, whose reasons the fuzzer varies.
    for (const reasoncases::Case &row : reasoncases::mistakes) {
        if (!writeSeed(directory + "/case-" + std::to_string(++written), row.input))
            return 1;
    }

    // Deeply nested inputs, which the fuzzer would hardly build by itself: deep enough that the
    // translation continues on fresh stacks in the sanitizer build, within the fuzzer's
    // 4096-byte inputs (forms with long levels go only as deep as fits).
    const std::size_t maximumLength = 4096;
    for (int levels : {601, 1300}) {
        for (const nestings::Nesting &form : nestings::forms) {
            int depth = levels;
            while (depth > 1 && form.input(depth).size() > maximumLength)
                depth = depth * 9 / 10;
            const std::string input = form.input(depth);
            if (!writeSeed(directory + "/deep-" + std::to_string(++written), input))
                return 1;
        }
    }
    std::cout << "wrote " << written << " seeds to " << directory << '\n';
    return 0;
}

#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

// Writes the input of every row of the translator's test tables into a file of its own, as the
// fuzzer's seed corpus. A row is written as
//     QTest::newRow("name") << "input" << ...
// and only rows whose input is one or more plain string literals are taken; inputs built from
// QString and QChar expressions are left out. The escapes the tables use are decoded. A few
// deeply nested inputs are added.

namespace {

// Reads the string literal that starts at position, leaving position after its closing quote.
bool readLiteral(const std::string &text, size_t &position, std::string &value)
{
    if (position >= text.size() || text[position] != '"')
        return false;
    for (++position; position < text.size(); ++position) {
        const char c = text[position];
        if (c == '"') {
            ++position;
            return true;
        }
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++position >= text.size())
            return false;
        switch (text[position]) {
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'f':
            value += '\f';
            break;
        case 'v':
            value += '\v';
            break;
        case '0':
            value += '\0';
            break;
        default: // \\, \", \' and anything else stand for the character itself
            value += text[position];
            break;
        }
    }
    return false;
}

bool writeSeed(const std::string &path, const std::string &input)
{
    std::ofstream seed(path, std::ios::binary);
    seed << input;
    if (!seed)
        std::cerr << "cannot write " << path << '\n';
    return bool(seed);
}

void skipSpace(const std::string &text, size_t &position)
{
    while (position < text.size() && std::isspace(static_cast<unsigned char>(text[position])))
        ++position;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " TEST_SOURCE SEED_DIRECTORY\n";
        return 2;
    }
    std::ifstream source(argv[1], std::ios::binary);
    if (!source) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    std::stringstream buffer;
    buffer << source.rdbuf();
    const std::string text = buffer.str();
    const std::string directory = argv[2];

    const std::string rowStart = "QTest::newRow(";
    int written = 0;
    for (size_t found = text.find(rowStart); found != std::string::npos;
         found = text.find(rowStart, found + 1)) {
        size_t position = found + rowStart.size();
        std::string name;
        if (!readLiteral(text, position, name))
            continue;
        skipSpace(text, position);
        if (text.compare(position, 1, ")") != 0)
            continue;
        ++position;
        skipSpace(text, position);
        if (text.compare(position, 2, "<<") != 0)
            continue;
        position += 2;
        skipSpace(text, position);
        // Adjacent literals are one string, as in C++.
        std::string input;
        bool literal = false;
        while (readLiteral(text, position, input)) {
            literal = true;
            skipSpace(text, position);
        }
        // Anything but the next column or the end of the row means an expression.
        if (!literal || (text.compare(position, 2, "<<") != 0 && text.compare(position, 1, ";")))
            continue;
        if (!writeSeed(directory + "/row-" + std::to_string(written + 1), input))
            return 1;
        ++written;
    }
    if (written == 0) {
        std::cerr << "no rows found in " << argv[1] << '\n';
        return 1;
    }

    // Deeply nested inputs, which the fuzzer would hardly build by itself: deep enough that the
    // translation continues on fresh stacks in the sanitizer build, within the fuzzer's
    // 4096-byte inputs.
    const auto repeated = [](const std::string &piece, int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += piece;
        return text;
    };
    int deep = 0;
    for (int levels : {601, 1300}) {
        const std::string nested[] = {
            repeated("(", levels) + "1" + repeated(")", levels),
            repeated("-(", levels) + "x" + repeated(")", levels),
            repeated("sqrt(", levels) + "2" + repeated(")", levels),
            "if(" + repeated("!", levels) + "a<b)then(1)else(0)",
            "if(" + repeated("(", levels) + "a<b" + repeated(")", levels) + ")then(1)else(0)",
        };
        for (const std::string &input : nested) {
            if (!writeSeed(directory + "/deep-" + std::to_string(++deep), input))
                return 1;
        }
    }
    std::cout << "wrote " << written + deep << " seeds to " << directory << '\n';
    return 0;
}

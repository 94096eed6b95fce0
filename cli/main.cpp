// vantrel-translate: a filter that turns infix expressions into postfix text. This file holds
// the command line: the usage text, the options and the exit status.
#include "filter.h"
#include "system.h"
#include "text.h"
#include <vantrel/translateinfix.h>

#include <QByteArray>
#include <QList>

#include <cstring>
#include <new>

using namespace vantrel::cli;

namespace {

// The parser does not read this text, so the two are kept in step by hand. A new option needs a
// line here, an entry in longOptions and a case in apply(); one with a short letter also needs
// that letter in parseShort().
const char usageText[] =
    "Usage: vantrel-translate [OPTION]... [-f FILE]... [--] [TEXT]\n"
    "Translates infix expressions into postfix text, one answer line per input line.\n"
    "\n"
    "  TEXT                 translate TEXT as one input (not together with FILE)\n"
    "  -                    read standard input, as -f - does\n"
    "  -f, --file=FILE      read FILE (\"-\" is standard input); may be repeated.\n"
    "                       Without TEXT and FILE, standard input is read.\n"
    "      --files0-from=F  read the files named in F, each name ended by a NUL\n"
    "                       byte (\"-\" reads the names from standard input)\n"
    "      --lines          translate every line on its own (the default)\n"
    "  -w, --whole          translate each file as one input, its line breaks\n"
    "                       counting as white space (the default before 2.0.0)\n"
    "  -z, --null           inputs and answers end with a NUL byte, not a line end\n"
    "      --no-source      show messages without the input line and the caret\n"
    "      --warnings=WHICH warn about input that is accepted but most likely\n"
    "                       mistyped, such as 'sin x': WHICH is all (the default)\n"
    "                       or none; warnings change no answer and no exit status\n"
    "      --explain=NAME   explain the message whose name is NAME and exit\n"
    "      --color[=WHEN]   colour messages: WHEN is auto (the default: when standard\n"
    "                       error is a terminal and NO_COLOR is unset), always or never\n"
    "  -h, --help           show this help and exit\n"
    "      --version        show the version and exit\n"
    "  --                   end the options, so that TEXT may begin with \"-\":\n"
    "                       vantrel-translate -- -x\n"
    "\n"
    "A long option may be shortened to any beginning that names only it (--wh).\n"
    "\n"
    "A refused input gives an empty answer and a message on standard error:\n"
    "  SOURCE:LINE:COLUMN: error: MESSAGE [NAME]\n"
    "where SOURCE is the file name, <stdin> or <text>, followed by the input line\n"
    "with a caret under the place and any notes. NAME is the message's stable name,\n"
    "which --explain=NAME explains.\n"
    "Exit status: 0 if every input translated, 1 if some input was refused,\n"
    "2 on trouble (a usage error, an input that cannot be read, output that\n"
    "cannot be written, or too little memory).\n"
    "\n"
    "The manual page vantrel-translate(1) describes the filter in full, and\n"
    "vantrel(7) the input language and the reasons an input is refused.\n";

// VANTREL_VERSION_STRING is joined to its neighbours at compile time, so it must be a macro that
// expands to a string literal.
const char versionText[] =
    "vantrel-translate (Vantrel Expression Converter) " VANTREL_VERSION_STRING "\n"
    "Copyright (C) 2026 the Vantrel Expression Converter authors.\n"
    "License MIT: <https://opensource.org/license/mit>.\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

// Anything but Translate ends the parsing after the argument that set it, so the checks on how
// TEXT and files combine apply to Translate alone.
enum class Action { Translate, Help, Version, Explain };

// What was asked for, not what is used: run() turns Auto into a yes or no once it knows NO_COLOR
// and the terminal.
enum class Colour { Auto, Always, Never };

// The result of parseArguments(). While problem is not empty the other fields may be half filled,
// so run() looks at problem before anything else, even before action.
struct Command
{
    Action action = Action::Translate;
    Colour colour = Colour::Auto;
    Sources sources;
    QList<QByteArray> texts;
    QByteArray modeOption; // the last of --lines and --whole given, for the usage error
    QByteArray problem;    // a usage error, which ends the program before anything is read
    QByteArray explained;  // the name --explain asks about
};

// File and Name need a value, given after '=' or as the next argument. When and Which may go
// without one and accept it after '=' only. Nothing refuses '='.
enum class Takes { Nothing, File, When, Which, Name };

struct LongOption
{
    const char *name;
    Takes takes;
    // Passed to apply(), except for When and Which, which parseLong() handles itself. A letter
    // here is not thereby a short option: parseShort() accepts f, h, w and z only.
    char key; // the short option it stands for, or another letter for none
};

// In alphabetical order, as the candidates of an ambiguous abbreviation are listed.
const LongOption longOptions[] = {
    {"color", Takes::When, 'c'},        {"explain", Takes::Name, 'e'},
    {"file", Takes::File, 'f'},         {"files0-from", Takes::File, '0'},
    {"help", Takes::Nothing, 'h'},      {"lines", Takes::Nothing, 'l'},
    {"no-source", Takes::Nothing, 's'}, {"null", Takes::Nothing, 'z'},
    {"version", Takes::Nothing, 'V'},   {"warnings", Takes::Which, 'W'},
    {"whole", Takes::Nothing, 'w'},
};

QByteArray quoted(const QByteArray &argument)
{
    return quotedName(argument, true);
}

// Hints at "--" only where the argument is a whole expression, such as "-x", rather than a
// mistyped option.
QByteArray unknownOption(const QByteArray &option, const QByteArray &argument)
{
    // The hint repeats the argument byte for byte, so one with control characters, such as a line
    // break, gets the plain message. Without the cast, a signed char would make the bytes of
    // non-ASCII text negative, and they would count as control characters too.
    for (const char c : argument) {
        if (uchar(c) < 0x20)
            return "unknown option " + quoted(option);
    }
    // An empty translation means the argument is no expression either. The plain message names
    // just the offending option: "-q" for the cluster "-zq", if "-zq" does not translate.
    if (translateInfix(decodeArgument(argument)).isEmpty())
        return "unknown option " + quoted(option);
    // The translator accepts no quote, so single quotes always protect the expression.
    return "unknown option " + quoted(argument) +
           "; to translate it, write: vantrel-translate -- " +
           (isPlainShellWord(argument) ? argument : '\'' + argument + '\'');
}

// The one place where an option's key changes the command, for long and short spellings alike. The
// value in file is used by 'f', '0' and 'e' (for which it is a message name) and ignored by the
// others.
void apply(Command &command, char key, const QByteArray &file = QByteArray())
{
    switch (key) {
    case 'f':
        command.sources.files.append(file);
        break;
    case '0':
        command.sources.namesFromFile = true;
        // A repeated --files0-from replaces the earlier name, whereas each -f adds a file.
        command.sources.namesFile = file;
        break;
    case 'l':
    case 'w':
        command.sources.whole = key == 'w';
        // Kept apart from whole, which is false both by default and after --lines; the check
        // against TEXT must tell these two apart.
        command.modeOption = key == 'w' ? "--whole" : "--lines";
        break;
    case 'z':
        command.sources.records = true;
        break;
    case 's':
        command.sources.style.showSource = false;
        break;
    case 'h':
        command.action = Action::Help;
        break;
    case 'V':
        command.action = Action::Version;
        break;
    case 'e':
        command.action = Action::Explain;
        command.explained = file;
        break;
    }
}

// Reads "--name", "--name=value" or "--name value", where the name may be cut short.
bool parseLong(Command &command, const QList<QByteArray> &arguments, qsizetype &i)
{
    const QByteArray &argument = arguments[i];
    const qsizetype equals = argument.indexOf('=');
    // For "--file=a", equals is 6 and the name is the 4 bytes from position 2. For "--=a", equals
    // is 2 and the name is empty, which is refused here because an empty name begins every option.
    const QByteArray name = argument.mid(2, equals < 0 ? -1 : equals - 2);
    if (name.isEmpty()) {
        command.problem = "no option name before '=' in " + quoted(argument);
        return false;
    }
    const LongOption *found = nullptr;
    QByteArray candidates;
    int matches = 0;
    for (const LongOption &option : longOptions) {
        // An exact name wins over longer ones that begin with it: without this, "--file" would be
        // ambiguous with "--files0-from".
        if (name == option.name) {
            found = &option;
            matches = 1;
            break;
        }
        // "--wh" fits whole alone and is taken; "--w" fits warnings and whole, so matches becomes
        // 2 and both are listed.
        if (!name.isEmpty() && QByteArray(option.name).startsWith(name)) {
            found = &option;
            ++matches;
            candidates += " '--" + QByteArray(option.name) + '\'';
        }
    }
    if (matches == 0) {
        command.problem = "unknown option " + quoted(equals < 0 ? argument : argument.left(equals));
        return false;
    }
    const QByteArray spelling = "--" + QByteArray(found->name);
    if (matches > 1) {
        command.problem =
            "option " + quoted("--" + name) + " is ambiguous; possibilities:" + candidates;
        return false;
    }
    if (found->takes == Takes::Nothing) {
        if (equals >= 0) {
            command.problem = "option '" + spelling + "' takes no argument";
            return false;
        }
        apply(command, found->key);
    } else if (found->takes == Takes::When) {
        // As with ls and grep, the option alone means always.
        const QByteArray when = equals < 0 ? QByteArray("always") : argument.mid(equals + 1);
        // A value counts only after '=': in "--color never" the option means always, and "never"
        // is left to be read as TEXT.
        if (when == "always" || when == "yes" || when == "force")
            command.colour = Colour::Always;
        else if (when == "never" || when == "no" || when == "none")
            command.colour = Colour::Never;
        else if (when == "auto" || when == "tty" || when == "if-tty")
            command.colour = Colour::Auto;
        else {
            command.problem = "invalid argument " + quoted(when) + " for '" + spelling +
                              "'; valid arguments are 'auto', 'always' and 'never'";
            return false;
        }
    } else if (found->takes == Takes::Which) {
        // Alone, the option means all.
        const QByteArray which = equals < 0 ? QByteArray("all") : argument.mid(equals + 1);
        if (which != "all" && which != "none") {
            command.problem = "invalid argument " + quoted(which) + " for '" + spelling +
                              "'; valid arguments are 'all' and 'none'";
            return false;
        }
        command.sources.style.warnings = which == "all";
    } else if (equals >= 0) {
        // The value may be empty here: "--file=" adds a file with an empty name.
        apply(command, found->key, argument.mid(equals + 1));
    } else if (i + 1 < arguments.size()) {
        // The next argument is the value whatever it looks like, so "--file --whole" names a file
        // "--whole". Moving i, which belongs to the loop in parseArguments(), keeps that argument
        // from being read again.
        apply(command, found->key, arguments[++i]);
    } else {
        command.problem =
            "option '" + spelling + "' needs a " + (found->takes == Takes::Name ? "NAME" : "FILE");
        return false;
    }
    return true;
}

// Reads a cluster of short options such as "-wz", "-fFILE" or "-zf FILE".
bool parseShort(Command &command, const QList<QByteArray> &arguments, qsizetype &i)
{
    const QByteArray &argument = arguments[i];
    // Letters take effect from left to right until 'f', which uses up the rest: "-zfw" sets
    // records and reads the file "w", while "-wz" sets both modes.
    for (qsizetype at = 1; at < argument.size(); ++at) {
        const char key = argument.at(at);
        const QByteArray spelling = QByteArray("-") + key;
        if (key == 'f') {
            QByteArray file = argument.mid(at + 1);
            if (file.isEmpty()) {
                if (i + 1 == arguments.size()) {
                    command.problem = "option '-f' needs a FILE";
                    return false;
                }
                file = arguments[++i];
            }
            apply(command, key, file);
            return true;
        }
        // strchr() also finds the terminating NUL of "hwz", so a NUL key needs its own test.
        if (!std::strchr("hwz", key) || key == '\0') {
            command.problem = unknownOption(spelling, argument);
            return false;
        }
        apply(command, key);
    }
    if (argument.size() == 1) {
        command.problem = "unknown option '-'";
        return false;
    }
    return true;
}

// Collects everything first and checks the combinations at the end, since options may follow TEXT.
// On a usage error it returns early with problem set.
Command parseArguments(const QList<QByteArray> &arguments)
{
    Command command;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QByteArray &argument = arguments[i];
        if (argument == "/?" && windowsConventions() && !optionsEnded) {
            command.action = Action::Help;
            return command;
        } else if (argument == "-") {
            // As cat and jq read it, also after "--": no expression is "-" alone.
            command.sources.files.append(argument);
        } else if (optionsEnded || argument.isEmpty() || argument.at(0) != '-') {
            // Testing for an empty argument comes before at(0), which needs at least one byte. As
            // optionsEnded is tested before "--", a second "--" is a TEXT.
            command.texts.append(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument.startsWith("--") ? !parseLong(command, arguments, i)
                                             : !parseShort(command, arguments, i)) {
            return command;
        }
        if (command.action != Action::Translate)
            return command; // --help and --version look no further
    }
    const Sources &sources = command.sources;
    // One problem is reported, the first that fits. -z is absent from these checks because it goes
    // with TEXT as well as with files.
    if (command.texts.size() > 1)
        command.problem = "more than one TEXT given (quote an expression that contains spaces)";
    else if (!command.texts.isEmpty() && !command.modeOption.isEmpty())
        command.problem = "TEXT cannot be given together with " + command.modeOption;
    else if (!command.texts.isEmpty() && !sources.files.isEmpty())
        command.problem = "TEXT cannot be given together with --file";
    else if (!command.texts.isEmpty() && sources.namesFromFile)
        command.problem = "TEXT cannot be given together with --files0-from";
    else if (sources.namesFromFile && !sources.files.isEmpty())
        command.problem = "--file cannot be given together with --files0-from";
    return command;
}

// Prints the explanation of a message's name; an unknown name is a usage error that lists the
// names.
ExitStatus explain(const QByteArray &name)
{
    // The name is passed with its length, and a null result means that no message has it.
    if (const char *explanation =
            vantrel::explanationOf(std::string_view(name.constData(), std::size_t(name.size()))))
        return printInformation(name + "\n\n" + explanation + '\n');
    QByteArray names;
    // codeAt() is asked for 0, 1, 2 and so on until it returns null, which ends the list.
    for (std::size_t i = 0; const char *known = vantrel::codeAt(i); ++i)
        names += QByteArray(i ? ", " : "") + known;
    reportProblem("no message is named " + quoted(name) + "; the names are: " + names);
    return ExitStatus::Trouble;
}

ExitStatus run(int argc, char *argv[])
{
    // startProgram() must come before any output, as on Windows it also switches the standard
    // descriptors to binary mode and finds out which are consoles.
    const Command command = parseArguments(startProgram(argc, argv));
    if (!command.problem.isEmpty()) {
        reportProblem(command.problem);
        const QByteArray hint = "Try 'vantrel-translate --help'.\n";
        writeAll(standardError, hint.constData(), hint.size()); // the status is Trouble anyway
        return ExitStatus::Trouble;
    }
    switch (command.action) {
    case Action::Help:
        return printInformation(usageText);
    case Action::Version:
        return printInformation(versionText);
    case Action::Explain:
        return explain(command.explained);
    case Action::Translate:
        break;
    }
    // A copy, as command is const. In the condition below, coloursOnStandardError() stands last
    // because on Windows it may change the console's mode; with --color=never or a non-empty
    // NO_COLOR it is not called.
    Sources sources = command.sources;
    // NO_COLOR set to anything but the empty string turns colour off unless asked for.
    sources.style.colour = command.colour == Colour::Always ||
                           (command.colour == Colour::Auto && qgetenv("NO_COLOR").isEmpty() &&
                            coloursOnStandardError());
    // There is at most one TEXT here, since parseArguments() refuses more. An empty TEXT still
    // counts as given, because the list is tested and not the string.
    if (!command.texts.isEmpty())
        return translateText(command.texts.first(), sources.records, sources.style);
    // With no file named, the lists go on empty; no "-" is filled in for standard input here.
    return translateSources(sources);
}

} // namespace

int main(int argc, char *argv[])
{
    try {
        // The values of ExitStatus are the process's exit codes, so renumbering them changes what
        // scripts see.
        return int(run(argc, argv));
    } catch (const std::bad_alloc &) {
        // Only the arguments and the buffers taken at the start get here; everything an input
        // needs is reported at the input's place.
        reportProblem("out of memory");
        return int(ExitStatus::Trouble);
    }
}

#!/usr/bin/env python3
"""The manual vantrel(7)'s list of messages, made from the catalogue translator/src/catalogue.def.

    catalogue_manual.py CATALOGUE MANUAL          rewrites the list in MANUAL
    catalogue_manual.py --check CATALOGUE MANUAL  fails when MANUAL's list is not the catalogue's

The list stands between the lines BEGIN and END below; the rest of the manual is left alone.
"""

import re
import sys

BEGIN = '.\\" The messages, made from translator/src/catalogue.def by packaging/catalogue_manual.py.\n'
END = '.\\" End of the messages.\n'

KINDS = {"Error": "An error", "Note": "A note", "Warning": "A warning"}


def rows(catalogue):
    """(kind, name, sentence, other sentence, explanation) of each row, in order."""
    text = re.sub(r"^\s*//.*$", "", catalogue, flags=re.M)
    found = []
    for match in re.finditer(r"VANTREL_MESSAGE\(\s*(\w+),\s*(\w+),(.*?)\)\s*$", text,
                             flags=re.S | re.M):
        # Adjacent literals are one string.
        fields = [unescape(s) for s in re.findall(r'((?:"(?:[^"\\]|\\.)*"\s*)+)', match.group(3))]
        if len(fields) != 4:
            sys.exit(f"catalogue row {match.group(1)} has {len(fields)} strings, not 4")
        found.append((match.group(2), *fields))
    return found


def unescape(literals):
    """The bytes of adjacent C string literals, as UTF-8 text."""
    data = bytearray()
    for literal in re.findall(r'"((?:[^"\\]|\\.)*)"', literals):
        i = 0
        while i < len(literal):
            if literal[i] != "\\":
                data += literal[i].encode()
                i += 1
            elif literal[i + 1] == "x":
                digits = re.match(r"[0-9a-fA-F]+", literal[i + 2:]).group(0)
                data.append(int(digits, 16))
                i += 2 + len(digits)
            else:
                data += {"n": b"\n", "\\": b"\\", '"': b'"', "'": b"'"}[literal[i + 1]]
                i += 2
    return data.decode()


def roff(text):
    """Text as roff reads it: backslashes, minus signs and other characters outside ASCII
    escaped, and a line that would begin with a control character protected."""
    out = []
    for c in text:
        if c == "\\":
            out.append("\\e")
        elif c == "-":
            out.append("\\-")
        elif ord(c) > 0x7E:
            out.append(f"\\[u{ord(c):04X}]")
        else:
            out.append(c)
    lines = "".join(out).split("\n")
    return "\n".join("\\&" + line if line[:1] in (".", "'") else line for line in lines)


def section(catalogue):
    out = [BEGIN]
    for kind, name, sentence, other, explanation in rows(catalogue):
        out.append(".TP\n")
        out.append(f".B {roff(name)}\n")
        said = f"{KINDS[kind]}: \\(lq{roff(sentence)}\\(rq"
        if other:
            said += f", or \\(lq{roff(other)}\\(rq"
        out.append(said + ".\n")
        # The prose fills the lines; each example line stands on a line of its own.
        out.append(".br\n")
        for line in explanation.split("\n"):
            if re.match(r"(Refused|Accepted|Warned|Meant|Input):", line):
                out.append(".br\n")
            out.append(roff(line) + "\n")
    out.append(END)
    return "".join(out)


def main(arguments):
    check = arguments[:1] == ["--check"]
    if check:
        arguments = arguments[1:]
    if len(arguments) != 2:
        sys.exit(__doc__)
    catalogue_path, manual_path = arguments
    with open(catalogue_path, encoding="utf-8") as file:
        catalogue = file.read()
    with open(manual_path, encoding="utf-8") as file:
        manual = file.read()
    if BEGIN not in manual or END not in manual:
        sys.exit(f"{manual_path} has no list of messages between the lines\n{BEGIN}{END}")
    before, rest = manual.split(BEGIN, 1)
    _, after = rest.split(END, 1)
    made = before + section(catalogue) + after
    if check:
        if made != manual:
            sys.exit(f"{manual_path} does not list the messages of {catalogue_path}; "
                     f"make it again with: {sys.argv[0]} {catalogue_path} {manual_path}")
        print(f"{manual_path} lists the {len(rows(catalogue))} messages of the catalogue")
        return
    with open(manual_path, "w", encoding="utf-8") as file:
        file.write(made)


if __name__ == "__main__":
    main(sys.argv[1:])

#!/usr/bin/env python3
"""Makes a program's man page and its --help text from one page source (share/man/NAME.page), so the
two never disagree.
    make-help.py PAGE VERSION OUT.1 OUT.h

A page source is lines of "key: value"; an indented line continues the entry above it:
    name: / title: / summary:      the program, its one-line description, what --help says first
    usage: ARGUMENTS               one per form of the command line
    option: --NAME [ARGUMENT]      then its description, indented
    exit: CODE                     then its meaning, indented
    section: TITLE                 a man page section of plain paragraphs (blank line between them)
                                   and items ("item: TERM" and the text, indented)
Lines starting with "#" are comments."""

import re
import sys
import textwrap


def parse(path):
    page = {"usage": [], "option": [], "exit": [], "sections": []}
    entry = None  # the list the indented lines add to
    for raw in open(path, encoding="utf-8"):
        line = raw.rstrip("\n")
        if line.startswith("#"):
            continue
        if line.startswith("  ") and entry is not None:
            entry[1] = (entry[1] + " " + line.strip()).strip()
            continue
        key, _, value = line.partition(": ")
        value = value.strip()
        if key in ("name", "title", "summary"):
            page[key] = value
            entry = None
        elif key == "usage":
            page["usage"].append(value)
            entry = None
        elif key in ("option", "exit"):
            entry = [value, ""]
            page[key].append(entry)
        elif key == "section":
            page["sections"].append([value, []])
            entry = None
        elif key == "item" and page["sections"]:
            entry = [value, ""]
            page["sections"][-1][1].append(("item", entry))
        elif page["sections"] and line.strip():
            items = page["sections"][-1][1]
            if items and items[-1][0] == "text" and not items[-1][2]:
                items[-1][1][1] += " " + line.strip()
            else:
                items.append(("text", [None, line.strip()], False))
            entry = None
        elif page["sections"] and not line.strip():
            items = page["sections"][-1][1]
            if items and items[-1][0] == "text":
                items[-1] = ("text", items[-1][1], True)  # the paragraph is closed
            entry = None
    return page


def roff_text(text):
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def roff_option(option):
    name, _, argument = option.partition(" ")
    out = "\\fB" + roff_text(name) + "\\fR"
    return out + (" \\fI" + roff_text(argument) + "\\fR" if argument else "")


def man_page(page, version):
    name = page["name"]
    out = ['.TH %s 1 "" "Zeplo %s" "User Commands"' % (name.upper().replace("-", "\\-"), version),
           ".SH NAME", "%s \\- %s" % (roff_text(name), roff_text(page["title"])), ".SH SYNOPSIS"]
    for i, usage in enumerate(page["usage"]):
        if i:
            out.append(".br")
        out += [".B " + roff_text(name), roff_text(usage)]
    out += [".SH DESCRIPTION", roff_text(page["summary"])]
    sections = page["sections"]
    for title, items in sections:
        if title == "DESCRIPTION":
            for _, (_, text), *_ in items:
                out += [".PP", roff_text(text)]
    if page["option"]:
        out.append(".SH OPTIONS")
        for option, text in page["option"]:
            out += [".TP", roff_option(option), roff_text(text)]
    if page["exit"]:
        out.append(".SH EXIT STATUS")
        for code, text in page["exit"]:
            out += [".TP", ".B " + roff_text(code), roff_text(text)]
    for title, items in sections:
        if title in ("DESCRIPTION", "SEE ALSO"):
            continue
        out.append(".SH " + title)
        for kind, (term, text), *_ in items:
            out += [".TP", "\\fI" + roff_text(term) + "\\fR", roff_text(text)] if kind == "item" else \
                [".PP", roff_text(text)]
    for title, items in sections:
        if title == "SEE ALSO":
            out.append(".SH SEE ALSO")
            references = [r.strip() for _, (_, text), *_ in items for r in text.split(",")]
            for i, reference in enumerate(references):
                match = re.fullmatch(r"(.+)\((\d)\)", reference)
                comma = "," if i + 1 < len(references) else ""
                out.append(".BR %s (%s)%s" % (roff_text(match.group(1)), match.group(2), comma))
    return "\n".join(out) + "\n"


def help_text(page):
    width = 100
    lines = []
    for i, usage in enumerate(page["usage"]):
        lines.append(("usage: " if i == 0 else "       ") + page["name"] + " " + usage)
    lines += textwrap.wrap(page["summary"], width)
    if page["option"]:
        lines += ["", "options:"]
        for option, text in page["option"]:
            lead = "  " + option
            body = textwrap.wrap(text, width - 24)
            if len(lead) < 23:
                lines.append(lead.ljust(24) + body[0])
                body = body[1:]
            else:
                lines.append(lead)
            lines += [" " * 24 + b for b in body]
    if page["exit"]:
        lines += ["", "exit status:"]
        for code, text in page["exit"]:
            body = textwrap.wrap(text, width - 6)
            lines.append("  " + code.ljust(4) + body[0])
            lines += [" " * 6 + b for b in body[1:]]
    return "\n".join(lines) + "\n"


def main():
    source, version, man_out, header_out = sys.argv[1:5]
    page = parse(source)
    with open(man_out, "w", encoding="utf-8") as f:
        f.write(man_page(page, version))
    symbol = "k" + "".join(part.capitalize() for part in page["name"].split("-")) + "Help"
    with open(header_out, "w", encoding="utf-8") as f:
        f.write("// Made from share/man/%s.page by tools/help/make-help.py: edit the page, not this.\n"
                "#pragma once\n\ninline constexpr char %s[] = R\"zeplohelp(%s)zeplohelp\";\n"
                % (page["name"], symbol, help_text(page)))


if __name__ == "__main__":
    main()

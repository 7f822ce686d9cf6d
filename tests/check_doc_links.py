#!/usr/bin/env python3
"""Every relative link in README.md and docs/*.md must lead somewhere: to a
file or folder of the repository, and a `#anchor` to a heading of the page it
names, as GitHub makes anchors (lower case, blanks to hyphens, punctuation
dropped, a repeated heading numbered -1, -2 ...). Links to other sites are
not followed. Usage: check_doc_links.py REPOSITORY-ROOT"""
import glob
import os
import re
import sys

FENCE = re.compile(r"^\s*(```|~~~)")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target) or ![alt](target); the target ends at a blank or ")".
INLINE_LINK = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^\s{0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s|$)")
HEADING = re.compile(r"^\s{0,3}(#{1,6})\s+(.*?)\s*#*\s*$")
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")


def prose_lines(text):
    """The lines outside fenced code blocks, with their numbers."""
    fenced = None
    for number, line in enumerate(text.splitlines(), 1):
        match = FENCE.match(line)
        if match:
            if fenced is None:
                fenced = match.group(1)
            elif match.group(1) == fenced:
                fenced = None
            continue
        if fenced is None:
            yield number, line


def heading_text(markdown):
    """What a heading shows: code spans and links give their text."""
    text = CODE_SPAN.sub(lambda m: m.group(2), markdown)
    text = re.sub(r"!?\[([^\]]*)\]\([^)]*\)", r"\1", text)
    return re.sub(r"<[^>]+>", "", text)


def slug(heading):
    """GitHub's anchor for a heading's text."""
    text = heading_text(heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)  # \w keeps letters of any script, digits and _
    return text.replace(" ", "-")


def anchors(path):
    found = set()
    seen = {}
    with open(path, encoding="utf-8") as f:
        for _, line in prose_lines(f.read()):
            match = HEADING.match(line)
            if not match:
                continue
            base = slug(match.group(2))
            count = seen.get(base, 0)
            seen[base] = count + 1
            found.add(base if count == 0 else "%s-%d" % (base, count))
    return found


def link_targets(text):
    for number, line in prose_lines(text):
        line = CODE_SPAN.sub("", line)
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1)
        match = REFERENCE.match(line)
        if match:
            yield number, match.group(1)


def broken_links(root):
    pages = [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))
    anchor_cache = {}
    problems = []
    for page in pages:
        with open(page, encoding="utf-8") as f:
            text = f.read()
        for number, target in link_targets(text):
            if SCHEME.match(target) or target.startswith("//"):
                continue
            path, _, anchor = target.partition("#")
            where = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
            name = "%s:%d: %s" % (os.path.relpath(page, root), number, target)
            if not os.path.exists(where):
                problems.append("%s: no such file" % name)
                continue
            if not anchor:
                continue
            if not where.endswith(".md") or os.path.isdir(where):
                problems.append("%s: an anchor into a file that is not a page" % name)
                continue
            if where not in anchor_cache:
                anchor_cache[where] = anchors(where)
            if anchor not in anchor_cache[where]:
                problems.append("%s: no heading makes the anchor #%s in %s"
                                % (name, anchor, os.path.relpath(where, root)))
    return pages, problems


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    pages, problems = broken_links(os.path.abspath(sys.argv[1]))
    for problem in problems:
        print(problem)
    if problems:
        print("%d broken link(s)" % len(problems))
        return 1
    print("every link of %d page(s) resolves" % len(pages))
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Builds the user guide (Markdown) into one self-contained HTML page.

Usage: build-help.py SOURCE.md OUTPUT.html
Needs python3-markdown (Debian package).

The pictures the guide shows (![说明](images/name.png), relative to the
guide's folder) are put into the page itself as data: addresses, so the page
shows them wherever it is installed, without a folder of pictures beside it.
A picture that is not there yet is named in a warning and shown as a framed
note with its caption; the page is still written.
"""
import base64
import html
import mimetypes
import os
import re
import sys

import markdown

STYLE = """
body { font-family: "Noto Sans CJK SC", "WenQuanYi Micro Hei", sans-serif; line-height: 1.7; background: #fff;
       max-width: 52em; margin: 2em auto; padding: 0 1.5em; color: #222; }
h1 { color: #1f6fb2; border-bottom: 3px solid #1f6fb2; padding-bottom: .3em; }
h2 { color: #1f6fb2; border-bottom: 1px solid #c8d6e5; padding-bottom: .2em; margin-top: 2em; }
h3 { color: #3d5a80; }
code { background: #eef2f7; padding: 0 .3em; border-radius: 3px; }
table { border-collapse: collapse; margin: 1em 0; }
th, td { border: 1px solid #9fb3c8; padding: .3em .7em; text-align: left; vertical-align: top; }
th { background: #e8eef5; }
img { max-width: 100%; border: 1px solid #c8d6e5; }
.missing-picture { display: inline-block; border: 1px dashed #9fb3c8; color: #667; padding: .5em 1em; }
.toc { background: #f5f8fb; border: 1px solid #c8d6e5; padding: .5em 1.5em; }
"""

# A line break inside a Chinese sentence is not a space.
CJK = "\u3000-\u303f\u4e00-\u9fff\uff00-\uffef\u201c\u201d"
CJK_BREAK = re.compile(f"(?<=[{CJK}])\n\\s*(?=[{CJK}])")
# Preformatted text keeps its lines.
PRE = re.compile(r"(<pre\b.*?</pre>)", re.S)


def join_chinese_lines(body):
    """Joins the lines of a Chinese sentence outside <pre> blocks."""
    parts = PRE.split(body)
    return "".join(p if i % 2 else CJK_BREAK.sub("", p) for i, p in enumerate(parts))

# <img alt="..." src="..." /> as python-markdown writes it (alt first or src first).
IMG = re.compile(r'<img\b[^>]*?>')
ATTR = re.compile(r'\b(src|alt)="([^"]*)"')


def embed_pictures(body, base_dir, warn):
    """Replaces each local picture's address by a data: address of its bytes."""

    def replace(match):
        tag = match.group(0)
        attrs = dict(ATTR.findall(tag))
        src = html.unescape(attrs.get("src", ""))
        if not src or re.match(r"^[a-z][a-z0-9+.-]*:", src, re.I):
            return tag  # data:, http: and the like stay as they are
        path = os.path.normpath(os.path.join(base_dir, src))
        if not os.path.isfile(path):
            warn(f"build-help.py: picture not found, shown as a note: {src}\n")
            caption = attrs.get("alt", "") or src
            return f'<span class="missing-picture">（图：{caption}）</span>'
        kind = mimetypes.guess_type(path)[0] or "application/octet-stream"
        with open(path, "rb") as f:
            data = base64.b64encode(f.read()).decode("ascii")
        return tag.replace(f'src="{attrs["src"]}"', f'src="data:{kind};base64,{data}"', 1)

    return IMG.sub(replace, body)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, output = argv[1], argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    md = markdown.Markdown(extensions=["toc", "tables"], extension_configs={"toc": {"title": "目录", "toc_depth": "2-3"}})
    body = join_chinese_lines(md.convert(text))
    body = embed_pictures(body, os.path.dirname(os.path.abspath(source)), sys.stderr.write)
    title = text.splitlines()[0].lstrip("# ").strip() if text else "使用手册"
    page = (
        "<!DOCTYPE html>\n"
        '<html lang="zh-CN">\n<head>\n<meta charset="utf-8">\n'
        f"<title>{html.escape(title)}</title>\n<style>{STYLE}</style>\n</head>\n<body>\n"
        f"{body}\n</body>\n</html>\n"
    )
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    part = output + ".part"
    with open(part, "w", encoding="utf-8") as f:
        f.write(page)
    os.replace(part, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

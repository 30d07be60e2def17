"""Writes an RGBA PNG as an 8-bit RGB PNG over white, without metadata, so the
banner the program carries has no alpha channel and the same bytes on every
build.  Usage: flatten_png.py <in.png> <out.png>"""

import sys

from PIL import Image


def main(source, target):
    picture = Image.open(source).convert("RGBA")
    flat = Image.new("RGB", picture.size, (255, 255, 255))
    flat.paste(picture, mask=picture.getchannel("A"))
    flat.save(target, format="PNG", optimize=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

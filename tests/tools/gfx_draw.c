/* Draws text from an Adafruit GFX font header as that library draws it, and prints the canvas
 * as rows of '#' (ink) and '.' (blank). Built by the test as C99 and as C++ with every warning
 * an error, so it also proves that the header compiles in both.
 *
 *     cc -std=c99 -DGFX_HEADER='"dv12.h"' -DGFX_FONT=DejaVu_Sans_12 gfx_draw.c
 *     ./a.out WIDTH HEIGHT BASELINE TEXTFILE
 *
 * The cursor starts at (0, BASELINE). For each character: a newline moves the cursor to the
 * left edge and yAdvance rows down; a character outside first..last is skipped; any other takes
 * its glyph, reads its bits most significant first from bitmapOffset, continuing across rows,
 * sets the pixel at the cursor plus (xOffset + column, yOffset + row) for each set bit, and moves
 * the cursor right by xAdvance. */
#include <stdio.h>
#include <stdlib.h>

#include GFX_HEADER

static int width, height;
static unsigned char* canvas;

static void plot(int x, int y) {
    if (x >= 0 && y >= 0 && x < width && y < height) canvas[y * width + x] = 1;
}

static void draw_char(const GFXfont* font, int* cursor_x, int* cursor_y, int c) {
    const GFXglyph* glyph;
    const uint8_t* bitmap;
    unsigned offset, bit = 0;
    uint8_t bits = 0;
    int xx, yy;
    if (c == '\n') {
        *cursor_x = 0;
        *cursor_y += font->yAdvance;
        return;
    }
    if (c < font->first || c > font->last) return;
    glyph = &font->glyph[c - font->first];
    bitmap = font->bitmap;
    offset = glyph->bitmapOffset;
    for (yy = 0; yy < glyph->height; ++yy) {
        for (xx = 0; xx < glyph->width; ++xx) {
            if (!(bit++ & 7)) bits = bitmap[offset++];
            if (bits & 0x80) plot(*cursor_x + glyph->xOffset + xx, *cursor_y + glyph->yOffset + yy);
            bits = (uint8_t)(bits << 1);
        }
    }
    *cursor_x += glyph->xAdvance;
}

int main(int argc, char** argv) {
    FILE* text;
    int c, x = 0, y, i;
    if (argc != 5) return 2;
    width = atoi(argv[1]);
    height = atoi(argv[2]);
    y = atoi(argv[3]);
    canvas = (unsigned char*)calloc((size_t)width * (size_t)height, 1);
    text = fopen(argv[4], "rb");
    if (!canvas || !text) return 1;
    while ((c = fgetc(text)) != EOF)
        draw_char(&GFX_FONT, &x, &y, c);
    fclose(text);
    for (i = 0; i < width * height; ++i) {
        putchar(canvas[i] ? '#' : '.');
        if (i % width == width - 1) putchar('\n');
    }
    free(canvas);
    return 0;
}

#pragma once
// Words longer than any line in a report document. The layout's time for a
// word it has to break inside grows faster than the word's length (one word
// of a megabyte took 12 s, one of 64 KiB with direction marks 2 s), so such a
// word gets zero-width spaces that cut it into pieces of at most maxLength
// characters: a line may also end there, not only where the page's width
// ends, and nothing else changes. Break opportunities are found as the
// layout finds them, in the parsed document, whatever the HTML spells; a
// line break (<br>) always ends a run.

class QTextDocument;

class LongWords
{
public:
    // Far beyond any word of any language, and than any line of a page.
    static constexpr int maxLength = 1000;

    // Breaks every run of text without a break opportunity (its trailing
    // blanks included) longer than maxLength, between characters as the user
    // sees them. Returns the length of the longest run broken; 0 when there
    // was none.
    static int breakUp(QTextDocument* document);
};

// A quick reader of content documents for the search: the events that
// CSearchContentHandler reads (elements by name, each run of text between
// two pieces of markup with its entities replaced, white-space-only runs
// left out), in the order the full SAX parse (ParseSax) gives them, for the
// plain form that the program writes.
//
// It reads what it can prove well-formed as it goes and leaves everything
// else to the full parser, so that the hits are always the full parse's:
//   - the declaration only as `<?xml version="1.0"?>` or with
//     `encoding="UTF-8"`, no byte-order mark;
//   - element names of ASCII letters, digits, "_", "-" and "." (no prefix),
//     attributes with plain values (no reference, nothing above ASCII);
//   - text with the five predefined entities only, no carriage return, no
//     control character, UTF-8 checked character by character;
//   - no comment, CDATA section, processing instruction or DOCTYPE; nesting
//     within SAX_MAX_DEPTH.
// Anything else (a damaged document included) is Unsupported before any
// event of it was delivered past the point where the full parser would
// differ; the caller then throws away what the handler received and parses
// the document in full.
//
// Given the places where the document holds the pattern's literal
// (SearchMatcher::LiteralPlaces), a file element that holds none of them
// and no item of its own reaches the handler as its start and end only: no
// text inside it could match, and without date or size filters nothing in it
// counts for anything after it. It is read and checked all the same.
#pragma once

#include <string_view>

class CSearchContentHandler;

enum class ScanResult {
    Complete,    // every event delivered, the document ended well
    Stopped,     // the handler asked to stop (the full parse is cancelled there too)
    Unsupported, // leave the document to the full parser
};

#include <cstddef>
#include <vector>

ScanResult ScanContentDocument(std::string_view bytes, CSearchContentHandler& handler,
                               const std::vector<size_t>* literalPlaces = nullptr);

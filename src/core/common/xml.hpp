#pragma once
// XML helpers over pugixml shared by every project-file reader and writer:
// first-child root, lookups with defaults, the SW_VERSION comment and atomic
// saving. Readers never throw on missing elements; only unreadable or
// malformed files throw.

#include "core/common/files.hpp"

#include <filesystem>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace velmoran::xml {

/// A file that exists but is not well-formed XML: where and why.
class ParseError : public files::FileError {
public:
    ParseError(std::filesystem::path file, std::string reason, int line, int column);
    int line() const { return m_line; }
    int column() const { return m_column; }

private:
    int m_line;
    int m_column;
};

/// Parses a whole file; throws FileError when unreadable, ParseError when malformed.
pugi::xml_document loadFile(const std::filesystem::path &file);
/// Parses text held in memory (name only used in the error).
pugi::xml_document loadString(std::string_view xml, const std::filesystem::path &nameForErrors);

/// The document's first child node, which readers treat as the root.
pugi::xml_node root(const pugi::xml_document &doc);

/// Text of the first child element called name; def when there is none.
std::string childText(pugi::xml_node parent, const char *name, std::string_view def = {});
/// Value of attribute name; def when the attribute is missing.
std::string attr(pugi::xml_node node, const char *name, std::string_view def = {});

/// Starts a fresh document: root element rootName followed, at document
/// level, by the comment "SW_VERSION = " + version. Returns the root.
pugi::xml_node beginDocument(pugi::xml_document &doc, const char *rootName, std::string_view version);

/// Appends <name>value</name> under parent and returns it.
pugi::xml_node addText(pugi::xml_node parent, const char *name, std::string_view value);

/// Text safe inside a double-quoted attribute value or element text: markup
/// characters become entities, tab and line breaks character references (so
/// attribute normalisation keeps them), and characters XML 1.0 cannot carry
/// are dropped. For writers that stream large files without a DOM.
std::string escape(std::string_view value);
void appendEscaped(std::string &out, std::string_view value);

/// Serialises as UTF-8 with indentation, with or without the declaration.
std::string toString(const pugi::xml_document &doc, bool declaration = false);
/// Serialises and writes atomically; throws FileError on failure.
void saveAtomic(const pugi::xml_document &doc, const std::filesystem::path &file, bool declaration = false,
                files::Readers readers = files::Readers::Everyone,
                files::Links links = files::Links::FollowInsideFolder);

} // namespace velmoran::xml

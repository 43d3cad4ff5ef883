// Reads a PDF back as text with pdftotext (poppler-utils), as a person's PDF reader would show it:
// the tests of the printed pages check what the pages say this way.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support/test_machine.h"

namespace wl::test {

// What pdftotext with `options` prints for the PDF; empty when it fails (the bytes are no PDF
// it reads).
inline std::string PdfToText(const std::string& pdf, const std::string& options) {
  TempDir dir;
  const std::filesystem::path file = dir / "in.pdf";
  std::ofstream(file, std::ios::binary) << pdf;
  const std::string command = "pdftotext -q " + options + " '" + file.string() + "' - 2>/dev/null";
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    if (pclose(p) != 0) text.clear();
  }
  return text;
}

// The text of each page of the PDF, laid out as on the page (pdftotext -layout). Empty when the
// bytes are no PDF that pdftotext reads.
inline std::vector<std::string> PdfPageTexts(const std::string& pdf) {
  const std::string text = PdfToText(pdf, "-layout");
  // pdftotext ends every page with a form feed.
  std::vector<std::string> pages;
  for (std::size_t at = 0, ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1)
    pages.push_back(text.substr(at, ff - at));
  return pages;
}

// A word of a page and where it stands, in points from the page's top left corner.
struct PdfWord {
  int Page = 0;  // from 1
  double X = 0, Y = 0;
  std::string Text;
};
inline std::vector<PdfWord> PdfWords(const std::string& pdf) {
  const std::string html = PdfToText(pdf, "-bbox");
  std::vector<PdfWord> words;
  const std::regex item(
      R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)"[^>]*>([^<]*)</word>)re");
  int page = 0;
  for (auto it = std::sregex_iterator(html.begin(), html.end(), item); it != std::sregex_iterator();
       ++it) {
    if (!(*it)[1].matched) {
      ++page;
      continue;
    }
    words.push_back({page, std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return words;
}

// The whole text, pages joined.
inline std::string PdfText(const std::string& pdf) {
  std::string all;
  for (const std::string& page : PdfPageTexts(pdf)) all += page + "\n";
  return all;
}

// The text with every run of blanks made one blank, so that a test looks for words and figures
// without counting the layout's spaces.
inline std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

}  // namespace wl::test

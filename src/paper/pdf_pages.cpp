/*
 * Draws text, rules and boxes with cairo and pango and gathers the resulting PDF in a string in
 * memory. The constructor builds the surface, the drawing context and a single text layout; the
 * text calls all reuse that layout, so whatever one of them measured holds only until the next.
 * What is drawn is shifted by the current offset and marks the page as used, which is what
 * FreshPage asks about. NewPage and Finish put the notice on the page just before it ends. Finish
 * frees the cairo and pango objects, so no drawing or measuring may follow it.
 */
#include "paper/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <utility>

namespace wl::paper {

// The surface keeps this struct's address for Append, so the struct must not move while the
// surface lives; holding it by unique_ptr sees to that.
struct PdfPages::Impl {
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  PangoFontMap* fonts = nullptr;  // the document's own: freed with it, nothing left in a global
  PangoContext* context = nullptr;
  PangoLayout* layout = nullptr;
  double dx = 0, dy = 0;
  bool finished = false;

  static cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<Impl*>(closure)->bytes.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }

  void SetFont(const TextStyle& style, double size) {
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, style.Mono ? "DejaVu Sans Mono" : "DejaVu Sans");
    pango_font_description_set_weight(font, style.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // An absolute size is in device units, here points, times PANGO_SCALE. A plain pango size
    // would be scaled again by the font map's resolution.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
  }

  // Sets the layout's text and font; returns its size in points.
  void Measure(std::string_view utf8, const TextStyle& style, double size, double wrap, double& w,
               double& h) {
    SetFont(style, size);
    // The layout is shared, so the width is set on every call: -1 removes the wrapping that an
    // earlier paragraph left behind.
    pango_layout_set_width(layout, wrap > 0 ? static_cast<int>(wrap * PANGO_SCALE) : -1);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    int pw = 0, ph = 0;
    pango_layout_get_size(layout, &pw, &ph);
    w = static_cast<double>(pw) / PANGO_SCALE;
    h = static_cast<double>(ph) / PANGO_SCALE;
  }

  void Stroke(double width) {
    cairo_set_line_width(cr, width);
    // Stroking also clears the path, so the next shape does not draw this one again.
    cairo_stroke(cr);
  }
};

PdfPages::PdfPages(std::string_view title) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  m.surface = cairo_pdf_surface_create_for_stream(&Impl::Append, &m, kPageWidth, kPageHeight);
  const std::string t(title);
  cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_TITLE, t.c_str());
  cairo_pdf_surface_set_metadata(m.surface, CAIRO_PDF_METADATA_CREATOR, "Wageline");
  m.cr = cairo_create(m.surface);
  m.fonts = pango_cairo_font_map_new();
  m.context = pango_font_map_create_context(m.fonts);
  pango_cairo_update_context(m.cr, m.context);
  // Glyphs at their true widths, not rounded to whole pixels of a screen: the small captions
  // keep their letters together, and a PDF reader reads their words as words.
  PangoContext* context = m.context;
  pango_context_set_round_glyph_positions(context, FALSE);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  m.layout = pango_layout_new(m.context);
  // A surface that could not be made (no memory) draws nothing, and Finish says so.
  cairo_set_source_rgb(m.cr, 0, 0, 0);
}

// After Finish every pointer is null and nothing is freed twice. Without Finish the surface is
// finished here, while the string that Append writes to still exists.
PdfPages::~PdfPages() {
  Impl& m = *impl_;
  if (m.layout != nullptr) g_object_unref(m.layout);
  if (m.context != nullptr) g_object_unref(m.context);
  if (m.fonts != nullptr) g_object_unref(m.fonts);
  if (m.cr != nullptr) cairo_destroy(m.cr);
  if (m.surface != nullptr) {
    cairo_surface_finish(m.surface);
    cairo_surface_destroy(m.surface);
  }
}

void PdfPages::SetPageNotice(std::string_view utf8) { notice_ = std::string(utf8); }

void PdfPages::DrawPageNotice() {
  // Finish calls this before its own check, so a second Finish must stop here: the layout is gone
  // by then.
  if (notice_.empty() || impl_->finished) return;
  Impl& m = *impl_;
  const double dx = m.dx, dy = m.dy;
  // The notice keeps its place at the page's edge whatever offset the drawing uses.
  m.dx = m.dy = 0;
  // Text clears blank_; restoring it keeps the notice from counting as content.
  const bool blank = blank_;
  Text(kPageWidth / 2, 1.5, notice_,
       TextStyle{.Size = 6.5, .Bold = true, .Alignment = Align::kCenter}, kPageWidth - 24);
  blank_ = blank;
  m.dx = dx;
  m.dy = dy;
}

void PdfPages::NewPage() {
  // Must come before cairo_show_page, or the notice would land on the next page.
  DrawPageNotice();
  cairo_show_page(impl_->cr);
  ++pages_;
  blank_ = true;
}

// Replaces the earlier offset rather than adding to it, and stays in force on later pages.
void PdfPages::SetOffset(double dx, double dy) {
  impl_->dx = dx;
  impl_->dy = dy;
}

void PdfPages::Text(double x, double y, std::string_view utf8, const TextStyle& style,
                    double max_width) {
  blank_ = false;
  Impl& m = *impl_;
  double w = 0, h = 0;
  double size = style.Size;
  m.Measure(utf8, style, size, 0, w, h);
  if (max_width > 0 && w > max_width && w > 0) {
    // The width grows about in step with the size: 9 points measuring 120 wide, with 90 allowed,
    // becomes 6.75. The second Measure also leaves the smaller text in the layout for drawing.
    size = size * max_width / w;
    m.Measure(utf8, style, size, 0, w, h);
  }
  double left = x;
  if (style.Alignment == Align::kRight) left = x - w;
  if (style.Alignment == Align::kCenter) left = x - w / 2;
  cairo_move_to(m.cr, left + m.dx, y + m.dy);
  pango_cairo_show_layout(m.cr, m.layout);
}

double PdfPages::Paragraph(double x, double y, double width, std::string_view utf8,
                           const TextStyle& style) {
  blank_ = false;
  Impl& m = *impl_;
  double w = 0, h = 0;
  m.Measure(utf8, style, style.Size, width, w, h);
  cairo_move_to(m.cr, x + m.dx, y + m.dy);
  pango_cairo_show_layout(m.cr, m.layout);
  return h;
}

// Draws nothing and leaves blank_ alone, but replaces the text in the shared layout.
double PdfPages::TextWidth(std::string_view utf8, const TextStyle& style) {
  double w = 0, h = 0;
  impl_->Measure(utf8, style, style.Size, 0, w, h);
  return w;
}

void PdfPages::Line(double x1, double y1, double x2, double y2, double width) {
  blank_ = false;
  Impl& m = *impl_;
  cairo_move_to(m.cr, x1 + m.dx, y1 + m.dy);
  cairo_line_to(m.cr, x2 + m.dx, y2 + m.dy);
  m.Stroke(width);
}

void PdfPages::DashedLine(double x1, double y1, double x2, double y2) {
  Impl& m = *impl_;
  const double dash[] = {4, 3};
  cairo_set_dash(m.cr, dash, 2, 0);
  Line(x1, y1, x2, y2, 0.4);
  // The dash pattern stays set in the cairo context, so it is removed or later lines and boxes
  // would be dashed too.
  cairo_set_dash(m.cr, nullptr, 0, 0);
}

void PdfPages::Box(double x, double y, double w, double h, double width) {
  blank_ = false;
  Impl& m = *impl_;
  cairo_rectangle(m.cr, x + m.dx, y + m.dy, w, h);
  m.Stroke(width);
}

std::string PdfPages::Finish() {
  Impl& m = *impl_;
  DrawPageNotice();
  if (!m.finished) {
    m.finished = true;
    g_object_unref(m.layout);
    m.layout = nullptr;
    g_object_unref(m.context);
    m.context = nullptr;
    g_object_unref(m.fonts);
    m.fonts = nullptr;
    cairo_destroy(m.cr);
    m.cr = nullptr;
    // Finishing writes the rest of the PDF through Append, so the bytes are complete only after
    // this, and the status must be read between here and the destroy.
    cairo_surface_finish(m.surface);
    const cairo_status_t status = cairo_surface_status(m.surface);
    cairo_surface_destroy(m.surface);
    m.surface = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) m.bytes.clear();
  }
  return std::move(m.bytes);
}

}  // namespace wl::paper

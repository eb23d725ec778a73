// The module vgapc-terminal-picture.so: libchafa draws the picture.
#include <chafa.h>

#include "vgapc/module/module.h"
#include "vgapc/terminal/terminal_picture.h"

namespace vgapc {

namespace {

class ChafaPainter : public TerminalPainter {
 public:
  explicit ChafaPainter(const TerminalTraits& t) {
    ChafaTermDb* db = chafa_term_db_get_default();
    ChafaTermInfo* known = chafa_term_db_detect(db, t.envp);
    auto have = [known](ChafaTermSeq seq) {
      return chafa_term_info_have_seq(known, seq) != FALSE;
    };
    if (have(CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1)) {
      pixels_ = CHAFA_PIXEL_MODE_KITTY;
    } else if (have(CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE)) {
      pixels_ = CHAFA_PIXEL_MODE_ITERM2;
    } else if (t.answers_sixel || have(CHAFA_TERM_SEQ_BEGIN_SIXELS)) {
      pixels_ = CHAFA_PIXEL_MODE_SIXELS;
    }
    if (have(CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
      colours_ = CHAFA_CANVAS_MODE_TRUECOLOR;
    else if (have(CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
      // Entries 0 to 15 are the terminal theme's, whatever their index says
      // (a red, a grey): only the 240 fixed ones are the colours asked for.
      colours_ = CHAFA_CANVAS_MODE_INDEXED_240;
    else
      colours_ = CHAFA_CANVAS_MODE_INDEXED_16;
    // What the environment does not tell, the fallback's sequences supply,
    // so that a terminal that answered sixel gets them printed.
    term_ = chafa_term_info_copy(known);
    chafa_term_info_unref(known);
    ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
    chafa_term_info_supplement(term_, fallback);
    chafa_term_info_unref(fallback);
    cell_w_ = t.cell_width > 0 ? t.cell_width : 10;
    cell_h_ = t.cell_height > 0 ? t.cell_height : 20;

    // Blocks whose share of foreground is plain to see: blank, full and
    // the halves, two picture rows (or columns) to a cell.
    symbols_ = chafa_symbol_map_new();
    chafa_symbol_map_add_by_tags(
        symbols_, (ChafaSymbolTags)(CHAFA_SYMBOL_TAG_SPACE |
                                    CHAFA_SYMBOL_TAG_SOLID |
                                    CHAFA_SYMBOL_TAG_HALF));
  }
  ~ChafaPainter() override {
    chafa_symbol_map_unref(symbols_);
    chafa_term_info_unref(term_);
  }

  std::string draw(const uint8_t* rgb, int width, int height, int columns,
                   int rows) override {
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_cell_geometry(config, cell_w_, cell_h_);
    chafa_canvas_config_set_pixel_mode(config, pixels_);
    chafa_canvas_config_set_canvas_mode(config, colours_);
    chafa_canvas_config_set_symbol_map(config, symbols_);
    // The least work: a picture is drawn several times a second while the
    // screen changes.
    chafa_canvas_config_set_work_factor(config, 0.1f);
    ChafaCanvas* canvas = chafa_canvas_new(config);
    chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGB8, rgb, width, height,
                                 width * 3);
    GString* out = chafa_canvas_print(canvas, term_);
    std::string bytes(out->str, out->len);
    g_string_free(out, TRUE);
    chafa_canvas_unref(canvas);
    chafa_canvas_config_unref(config);
    return bytes;
  }

 private:
  ChafaTermInfo* term_ = nullptr;
  ChafaSymbolMap* symbols_ = nullptr;
  ChafaPixelMode pixels_ = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode colours_ = CHAFA_CANVAS_MODE_TRUECOLOR;
  int cell_w_ = 10, cell_h_ = 20;
};

// libchafa's GLib messages (only checks of its arguments, logged without a
// domain of their own) would land in the middle of the picture on the
// terminal: they are dropped.
void drop_message(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

std::unique_ptr<TerminalPainter> open_painter(const TerminalTraits& t) {
  static const bool quiet = (g_log_set_handler(
                                 nullptr, G_LOG_LEVEL_MASK, drop_message,
                                 nullptr), true);
  (void)quiet;
  return std::unique_ptr<TerminalPainter>(new ChafaPainter(t));
}

const TerminalPictureModule kTable = {sizeof(TerminalPictureModule),
                                      open_painter};

}  // namespace

}  // namespace vgapc

VGAPC_MODULE_ENTRY(vgapc::kTable)

// The flat window on SDL's 2D renderer (software, so every desktop and the tests draw alike).
#include "platform/widgets/FlatWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/pictures/Font.h"
#include "platform/system/EventPump.h"
#include "platform/system/EventSink.h"
#include "platform/system/FrameMark.h"
#include "platform/system/Signals.h"
#include "platform/toolkit/Numbers.h"
#include "platform/toolkit/RuntimeError.h"
#include "platform/widgets/VirtualKeys.h"
#include "platform/widgets/WindowRenderer.h"

namespace platform {

namespace {

// Linux desktops lay out at a logical 96 dpi: 1440 / 96 = 15 twips per pixel.
constexpr int kLogicalDpi = 96;

using FontKey = std::pair<std::string, int>;

// Fonts are kept per family and size in hundredths of a point.
FontKey KeyOf(const std::string& family, double points) {
  // A whole number makes a dependable map key where a double would not: 8.25 points become 825,
  // and sizes that round to the same hundredth share a font.
  return {family, static_cast<int>(RoundHalfEven(points * 100))};
}

int ToPixels(double twips, int tpp) { return static_cast<int>(std::floor(twips / tpp + 0.5)); }

void SetColour(SDL_Renderer* r, uint32_t argb) {
  SDL_SetRenderDrawColor(r, (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, 0xFF);
}

// Splits at "\r\n" (or a lone "\n") and wraps each line at blanks to fit `width` pixels.
std::vector<std::string> LayOut(const std::string& text, int width, Font& font) {
  std::vector<std::string> paragraphs;
  std::string cur;
  for (size_t i = 0; i < text.size(); ++i) {
    // Dropping the CR of a pair leaves the LF to end the line. A CR without an LF stays in the
    // text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    if (text[i] == '\n') {
      paragraphs.push_back(cur);
      cur.clear();
    } else {
      cur += text[i];
    }
  }
  // Text that ends in a line break gets no extra empty line after it.
  if (!cur.empty()) paragraphs.push_back(cur);
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    if (font.TextWidth(p) <= width) {
      lines.push_back(p);
      continue;
    }
    std::string line;
    size_t i = 0;
    while (i < p.size()) {
      size_t j = p.find(' ', i);
      std::string word = p.substr(i, j == std::string::npos ? std::string::npos : j - i + 1);
      i = j == std::string::npos ? p.size() : j + 1;
      // A word wider than the box is put on a line of its own, and the label's clip rectangle cuts
      // it off.
      if (!line.empty() && font.TextWidth(line + word) > width) {
        lines.push_back(line);
        line.clear();
      }
      line += word;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace

// These raw SDL pointers are released by ~FlatWindow. canvasW and canvasH hold the size the canvas
// texture was made with, from which Draw sees that the window has been resized since.
struct FlatWindow::SdlParts {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* canvas = nullptr;
  int canvasW = 0, canvasH = 0;
  // Rendered label lines, reused while the text and the font stay the same.
  std::map<std::tuple<std::string, std::string, int, uint32_t>, SDL_Texture*> text;
};

// What the worker hands over through preload_. The library is declared first because the fonts are
// made from it and have to be destroyed before it.
struct FlatWindow::Preloaded {
  std::unique_ptr<FontLibrary> library;
  std::map<FontKey, std::unique_ptr<Font>> fonts;
};

// Translates SDL events into the window's callbacks and size updates. It refers to the window
// without owning it, which is why the window's destructor drops the sink before anything else.
class FlatWindow::Sink : public EventSink {
 public:
  Sink(EventPump& pump, FlatWindow& w) : EventSink(pump), w_(w) {}
  uint32_t SinkWindowId() const override { return SDL_GetWindowID(w_.sdl_->window); }
  void HandleEvent(const SDL_Event& e) override {
    switch (e.type) {
      // SDL can send a quit event as well as a close event for one click on the close button, so
      // OnClose may run more than once.
      case SDL_QUIT:
        if (w_.OnClose) w_.OnClose();
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        int vk = VirtualKeyFromSdl(e.key.keysym.scancode, e.key.keysym.sym);
        // A key without a virtual key code is dropped before a handler can see it.
        if (vk == 0) break;
        int shift = ShiftStateFromSdl(e.key.keysym.mod);
        auto& h = e.type == SDL_KEYDOWN ? w_.OnKeyDown : w_.OnKeyUp;
        if (h) h(vk, shift);
        break;
      }
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE:
            if (w_.OnClose) w_.OnClose();
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
            w_.minimised_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            w_.minimised_ = false;
            int pw = 0, ph = 0;
            // The size is asked for because a restore event carries none. If it has not changed,
            // HandleResize leaves the picture alone and just calls OnResize.
            SDL_GetWindowSize(w_.sdl_->window, &pw, &ph);
            w_.HandleResize(pw, ph);
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED:
            if (w_.OnExpose) w_.OnExpose();
            break;
          default:
            break;
        }
        break;
      default:
        break;
    }
  }

 private:
  FlatWindow& w_;
};

FlatWindow::FlatWindow(EventPump& pump, const std::string& caption, double clientWidthTwips,
                       double clientHeightTwips, std::vector<FontRequest> preload)
    : sdl_(std::make_unique<SdlParts>()) {
  InitVideo(SDL_INIT_VIDEO | SDL_INIT_EVENTS, "FlatWindow");
  // Fontconfig's configuration and the font files go side by side with making and showing the
  // window; the worker touches only what it makes. It starts once the video is up: Xlib reads its
  // compose table a character at a time, which costs several times as much once the process has a
  // second thread.
  if (!preload.empty()) {
    // The request list is moved into the lambda, so the worker does not depend on the
    // constructor's parameter, which is gone when the constructor returns.
    preload_ = std::async(std::launch::async, [requests = std::move(preload)] {
      auto done = std::make_unique<Preloaded>();
      done->library = std::make_unique<FontLibrary>();
      for (const FontRequest& r : requests) {
        FontKey key = KeyOf(r.Family, r.Points);
        // A family and size asked for twice is opened once.
        if (done->fonts.count(key)) continue;
        try {
          done->fonts.emplace(
              key, std::make_unique<Font>(*done->library, r.Family, r.Points, kLogicalDpi));
        } catch (...) {
          // Left out: the label that asks for it opens it again and gets the error then.
        }
      }
      return done;
    });
  }
  InstallQuitSignals();
  // At least one pixel each way, however small the request; 4800 twips give 320 pixels.
  width_ = std::max(1, ToPixels(clientWidthTwips, TwipsPerPixelX()));
  height_ = std::max(1, ToPixels(clientHeightTwips, TwipsPerPixelY()));
  sdl_->window = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  width_, height_, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  // Drawn in memory and shown through the window system's own framebuffer where it has one.
  std::string err;
  sdl_->renderer = CreateWindowRenderer(sdl_->window, err);
  // A constructor that throws gets no destructor call, so the window and the video subsystem are
  // given back here. A running font worker is waited for by the destructor of its future.
  if (!sdl_->renderer) {
    if (sdl_->window) SDL_DestroyWindow(sdl_->window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    Raise(kErrInvalidCall, "FlatWindow", "Cannot create the window: " + err);
  }
  canvas_.assign(static_cast<size_t>(width_) * height_, 0xFF000000);
  // Made last, when the window, renderer and picture its handlers work on exist.
  sink_ = std::make_unique<Sink>(pump, *this);
}

FlatWindow::~FlatWindow() {
  // With the sink gone no event can reach a half-destroyed window. The worker has to be finished
  // before the teardown goes on, and the fonts are cleared while fontLibrary_, a member destroyed
  // after this body, still exists. Textures go before their renderer, and the renderer before its
  // window.
  sink_.reset();
  if (preload_.valid()) preload_.wait();
  fonts_.clear();
  for (auto& [k, t] : sdl_->text) SDL_DestroyTexture(t);
  if (sdl_->canvas) SDL_DestroyTexture(sdl_->canvas);
  SDL_DestroyRenderer(sdl_->renderer);
  SDL_DestroyWindow(sdl_->window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void FlatWindow::Show() { SDL_ShowWindow(sdl_->window); }

uint32_t FlatWindow::WindowId() const { return SDL_GetWindowID(sdl_->window); }

int FlatWindow::TwipsPerPixelX() { return static_cast<int>(RoundHalfEven(1440.0 / kLogicalDpi)); }
int FlatWindow::TwipsPerPixelY() { return static_cast<int>(RoundHalfEven(1440.0 / kLogicalDpi)); }

// Computed from whole pixels, so it can differ from the size asked for: 1000 twips become 67
// pixels and read back as 1005.
double FlatWindow::ScaleWidth() const { return static_cast<double>(width_) * TwipsPerPixelX(); }
double FlatWindow::ScaleHeight() const { return static_cast<double>(height_) * TwipsPerPixelY(); }

void FlatWindow::SetClientSizeTwips(double widthTwips, double heightTwips) {
  int w = std::max(1, ToPixels(widthTwips, TwipsPerPixelX()));
  int h = std::max(1, ToPixels(heightTwips, TwipsPerPixelY()));
  SDL_SetWindowSize(sdl_->window, w, h);
  // Applied at once, so the picture and the scale sizes are right when this returns. A size event
  // that arrives later finds the same numbers and merely calls OnResize again.
  HandleResize(w, h);
}

void FlatWindow::HandleResize(int w, int h) {
  // An empty size is ignored, which keeps width_ and height_ at 1 or more.
  if (w <= 0 || h <= 0) return;
  if (w != width_ || h != height_) {
    // The picture keeps what was drawn where it still fits; new area is black.
    std::vector<uint32_t> next(static_cast<size_t>(w) * h, 0xFF000000);
    // Copied row by row, because a new width moves the start of each row after the first.
    for (int y = 0; y < std::min(h, height_); ++y)
      std::copy_n(&canvas_[static_cast<size_t>(y) * width_], std::min(w, width_),
                  &next[static_cast<size_t>(y) * w]);
    canvas_.swap(next);
    width_ = w;
    height_ = h;
  }
  // Called even when the size stayed the same.
  if (OnResize) OnResize();
}

// get() waits for the worker if it is still busy and leaves the future invalid, so later calls
// return at the first line. Moving the library's unique_ptr does not move the library itself, so
// the fonts made from it stay usable.
void FlatWindow::TakePreloadedFonts() {
  if (!preload_.valid()) return;
  std::unique_ptr<Preloaded> done = preload_.get();
  fontLibrary_ = std::move(done->library);
  fonts_.merge(done->fonts);
}

// The preloaded fonts must be taken over before a library is made here, or the takeover would
// replace a library that fonts already use. The returned reference stays good until the window is
// destroyed, as entries are not removed earlier.
Font& FlatWindow::FontFor(const std::string& family, double points) {
  TakePreloadedFonts();
  FontKey key = KeyOf(family, points);
  auto it = fonts_.find(key);
  if (it == fonts_.end()) {
    if (!fontLibrary_) fontLibrary_ = std::make_unique<FontLibrary>();
    it = fonts_.emplace(key, std::make_unique<Font>(*fontLibrary_, family, points, kLogicalDpi))
             .first;
  }
  return *it->second;
}

// canvas_ holds the lasting picture of background and dots, while shapes, lines and labels are
// painted over a copy of it each time and leave no trace in it. Drawing uses up the picture's
// queued dots and its clear request.
void FlatWindow::Draw(Scene& scene) {
  SDL_Renderer* r = sdl_->renderer;
  const int p = TwipsPerPixelX(), q = TwipsPerPixelY();
  bool whole = false;
  if (!sdl_->canvas || sdl_->canvasW != width_ || sdl_->canvasH != height_) {
    if (sdl_->canvas) SDL_DestroyTexture(sdl_->canvas);
    sdl_->canvas = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     width_, height_);
    sdl_->canvasW = width_;
    sdl_->canvasH = height_;
    // A new texture has no content yet, so the whole picture has to be uploaded.
    whole = true;
  }
  if (scene.Picture) {
    // The clear comes before the dots: Cls empties the queue, so any dots waiting now were set
    // after it.
    if (scene.Picture->TakeClearRequest()) {
      std::fill(canvas_.begin(), canvas_.end(), scene.Picture->BackColor | 0xFF000000);
      whole = true;
    }
    // Dots change single pixels: only those go to the texture.
    for (const FlatPicture::Dot& d : scene.Picture->TakeDots()) {
      int x = ToPixels(d.X, p), y = ToPixels(d.Y, q);
      // Dots outside the window are dropped for good; enlarging the window later does not bring
      // them back.
      if (x < 0 || y < 0 || x >= width_ || y >= height_) continue;
      uint32_t& px = canvas_[static_cast<size_t>(y) * width_ + x];
      px = d.Color | 0xFF000000;
      // When the whole picture is going to be uploaded after the loop, single pixels need no
      // upload of their own.
      if (!whole) {
        SDL_Rect one{x, y, 1, 1};
        SDL_UpdateTexture(sdl_->canvas, &one, &px, 4);
      }
    }
  }
  if (whole) SDL_UpdateTexture(sdl_->canvas, nullptr, canvas_.data(), width_ * 4);
  SDL_RenderSetViewport(r, nullptr);
  // Covers the previous frame completely, so a shape or label that moved leaves nothing behind.
  SDL_RenderCopy(r, sdl_->canvas, nullptr, nullptr);

  for (const FlatShape* s : scene.Shapes) {
    if (!s->Visible) continue;
    // A circle of the box's smaller side, centred in the box, one pixel outline.
    double cx = (s->Left + s->Width / 2) / p, cy = (s->Top + s->Height / 2) / q;
    double rad = std::min(s->Width / p, s->Height / q) / 2;
    // A box of 300 by 450 twips is 20 by 30 pixels, which gives rad = 10 and R = 10.
    int R = static_cast<int>(std::floor(rad + 0.5)), x0 = static_cast<int>(std::floor(cx)),
        y0 = static_cast<int>(std::floor(cy));
    std::vector<SDL_Point> pts;
    // Walks one eighth of the circle in whole numbers and mirrors each point eight ways. For R = 3
    // it visits (3,0), (3,1) and (2,2), then stops as x falls below y.
    int x = R, y = 0, err = 1 - R;
    while (x >= y) {
      const int ox[8] = {x, y, -y, -x, -x, -y, y, x}, oy[8] = {y, x, x, y, -y, -x, -x, -y};
      for (int i = 0; i < 8; ++i) pts.push_back({x0 + ox[i], y0 + oy[i]});
      ++y;
      // A negative err means the point midway to the next column in is still inside the circle, so
      // x stays; otherwise x moves one pixel inwards.
      if (err < 0) {
        err += 2 * y + 1;
      } else {
        --x;
        err += 2 * (y - x) + 1;
      }
    }
    SetColour(r, s->BorderColor);
    SDL_RenderDrawPoints(r, pts.data(), static_cast<int>(pts.size()));
  }
  for (const FlatLine* l : scene.Lines) {
    if (!l->Visible) continue;
    SetColour(r, l->BorderColor);
    SDL_RenderDrawLine(r, ToPixels(l->X1, p), ToPixels(l->Y1, q), ToPixels(l->X2, p),
                       ToPixels(l->Y2, q));
  }
  // Labels come last and so lie over the shapes and lines.
  for (const FlatLabel* l : scene.Labels)
    if (l->Visible && !l->Caption.empty()) DrawLabel(*l);
  SDL_RenderPresent(r);
  firstFrame_.Shown();
}

void FlatWindow::DrawLabel(const FlatLabel& label) {
  SDL_Renderer* r = sdl_->renderer;
  const int p = TwipsPerPixelX(), q = TwipsPerPixelY();
  SDL_Rect box{ToPixels(label.Left, p), ToPixels(label.Top, q), ToPixels(label.Width, p),
               ToPixels(label.Height, q)};
  if (box.w <= 0 || box.h <= 0) return;
  // Fetched before the clip rectangle is set, so an error from opening the font leaves no clip
  // behind.
  Font& font = FontFor(label.FontName, label.FontSize);
  SDL_RenderSetClipRect(r, &box);
  int y = box.y;
  for (const std::string& line : LayOut(label.Caption, box.w, font)) {
    if (!line.empty()) {
      // The colour belongs to the key because it is baked into the rendered texture; position and
      // alignment do not, so a label that moves reuses its lines.
      auto key =
          std::make_tuple(line, label.FontName,
                          static_cast<int>(RoundHalfEven(label.FontSize * 100)), label.ForeColor);
      auto it = sdl_->text.find(key);
      if (it == sdl_->text.end()) {
        // The whole cache is emptied before the new line goes in, so it holds 65 textures at most.
        if (sdl_->text.size() > 64) {  // captions change (the score label): keep the cache small
          for (auto& [k, t] : sdl_->text) SDL_DestroyTexture(t);
          sdl_->text.clear();
        }
        SDL_Texture* tex = nullptr;
        if (SDL_Surface* s = font.RenderSurface(line, label.ForeColor | 0xFF000000)) {
          tex = SDL_CreateTextureFromSurface(r, s);
          SDL_FreeSurface(s);
        }
        // A line that could not be rendered is stored as a null texture; it is skipped below and
        // not tried again until the cache is emptied.
        it = sdl_->text.emplace(key, tex).first;
      }
      if (SDL_Texture* tex = it->second) {
        int tw = 0, th = 0;
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        int x = box.x;
        if (label.Alignment == FlatLabel::AlignRight) x = box.x + box.w - tw;
        // A line wider than the box gets an x left of it, and the clip trims both ends equally.
        if (label.Alignment == FlatLabel::AlignCenter) x = box.x + (box.w - tw) / 2;
        SDL_Rect dst{x, y, tw, th};
        SDL_RenderCopy(r, tex, nullptr, &dst);
      }
    }
    // An empty line draws nothing but still takes its height.
    y += font.LineHeight();
  }
  // Without this reset the clip would also apply to the next label's surroundings and to the next
  // frame's copy of the picture.
  SDL_RenderSetClipRect(r, nullptr);
}

std::vector<uint32_t> FlatWindow::ReadPixels() const {
  std::vector<uint32_t> px(static_cast<size_t>(width_) * height_);
  // The rows are packed without padding, width_ * 4 bytes each, so pixel (x, y) is px[y * width_ +
  // x].
  SDL_RenderReadPixels(sdl_->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), width_ * 4);
  return px;
}

}  // namespace platform

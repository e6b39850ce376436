#include "tocklet/platform/window.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tocklet/platform/draw2d.h"
#include "tocklet/platform/gl_draw2d.h"
#include "tocklet/platform/image.h"
#include "tocklet/platform/soft_draw2d.h"
#include "tocklet/platform/ticks.h"

namespace tocklet {
namespace {

constexpr uint32_t BLACK = 0xFF000000u;

// Each test gets a fresh 64 by 48 window on SDL's offscreen driver, so no X server is needed.
class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        SetDrawingOrigin(0, 0);
        SetDrawingScale(1, 1);
        SetDrawingColour(255, 255, 255);
        OpenWindow(64, 48, 0, 60, 0);
        ClearFrame();
    }
    void TearDown() override { CloseWindow(); }

    // Opaque ARGB of pixel (x, y) of the frame drawn so far.
    static uint32_t At(int x, int y) { return ReadFrame()->GetPixel(x, y); }

    // The open window's OpenGL back end, whose texture cache the tests look into.
    static GLDraw2DBackend& Backend() {
        auto* gl = dynamic_cast<GLDraw2DBackend*>(CurrentDraw2DBackend());
        if (!gl) throw std::logic_error("the window's back end is not the OpenGL one");
        return *gl;
    }
};

TEST_F(WindowTest, LinesLandOnPixelCentresAndTheEndPixelIsOptional) {
    SetDrawingColour(255, 128, 0);
    DrawLine(10, 20, 30, 20, false);  // horizontal, end pixel left out
    DrawLine(5, 30, 5, 40, true);     // vertical, end pixel included
    SetDrawingOrigin(40, 10);
    SetDrawingColour(300, -5, 64);  // clamped to (255, 0, 64)
    DrawLine(0, 0, 3, 0, true);
    auto frame = ReadFrame();
    struct Case {
        int x, y;
        uint32_t argb;
    } cases[] = {
        {10, 20, 0xFFFF8000u}, {29, 20, 0xFFFF8000u}, {30, 20, BLACK},       {9, 20, BLACK},
        {20, 19, BLACK},       {20, 21, BLACK},       {5, 30, 0xFFFF8000u},  {5, 40, 0xFFFF8000u},
        {5, 41, BLACK},        {40, 10, 0xFFFF0040u}, {43, 10, 0xFFFF0040u}, {44, 10, BLACK},
        {39, 10, BLACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(frame->GetPixel(c.x, c.y), c.argb);
    }
    ClearFrame();
    EXPECT_EQ(At(20, 20), BLACK);
    EXPECT_EQ(ReadFrame()->width(), 64);
    EXPECT_EQ(ReadFrame()->height(), 48);
}

// A two-frame image of 2 by 2 pixels; frame 1 holds the interesting pixels.
std::shared_ptr<Image> TestImage() {
    auto sheet = PixelBuffer::Create(4, 2, PixelFormat::RGBA32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            sheet->SetPixel(x, y, 0xFF0000FFu);  // frame 0: blue
    sheet->SetPixel(2, 0, 0xFFFFFFFFu);          // opaque white
    sheet->SetPixel(3, 0, 0x7FFFFFFFu);          // alpha just below one half: masked out
    sheet->SetPixel(2, 1, 0x80FF0000u);          // alpha just at one half: drawn
    sheet->SetPixel(3, 1, 0xFF808080u);          // opaque grey
    return Image::Cut(*sheet, 2, 2, 2, 2);
}

TEST_F(WindowTest, ImageFramesAreTintedScaledMaskedAndPlacedOnWholePixels) {
    auto image = TestImage();
    SetDrawingOrigin(5, 5);
    SetDrawingScale(3, 3);
    SetDrawingColour(255, 0, 255);
    // Corners: (5 + 10.7, 5 + 20.2) truncates to (15, 25); 2 texels of 3 pixels each.
    DrawImageFrame(*image, 1, 10.7f, 20.2f);
    auto frame = ReadFrame();
    struct Case {
        int x, y;
        uint32_t argb;
        const char* what;
    } cases[] = {
        {15, 25, 0xFFFF00FFu, "white times magenta"},
        {17, 27, 0xFFFF00FFu, "same texel, far corner"},
        {18, 25, BLACK, "alpha below one half"},
        {15, 28, 0xFFFF0000u, "alpha at one half, red times magenta"},
        {20, 30, 0xFF800080u, "grey times magenta"},
        {14, 25, BLACK, "left of the quad"},
        {21, 30, BLACK, "right of the quad"},
        {20, 31, BLACK, "below the quad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frame->GetPixel(c.x, c.y), c.argb);
    }
    EXPECT_TRUE(Backend().HoldsTextures(*image));
}

TEST_F(WindowTest, AQuadAtANegativeFractionalPositionKeepsItsWidth) {
    // Three texels, red, green and blue, three pixels each. At x = -1.5 the quad starts at
    // pixel -2, so the texels cover pixels -2..0, 1..3 and 4..6; a corner moved right to -1
    // would squeeze them into eight pixels and shift every texel edge.
    auto sheet = PixelBuffer::Create(3, 1, PixelFormat::RGBA32);
    sheet->SetPixel(0, 0, 0xFFFF0000u);
    sheet->SetPixel(1, 0, 0xFF00FF00u);
    sheet->SetPixel(2, 0, 0xFF0000FFu);
    auto image = Image::Cut(*sheet, 3, 1, 1, 1);
    SetDrawingScale(3, 3);
    DrawImageFrame(*image, 0, -1.5f, 2.5f);
    auto frame = ReadFrame();
    struct Case {
        int x, y;
        uint32_t argb;
    } cases[] = {
        {0, 2, 0xFFFF0000u}, {1, 2, 0xFF00FF00u}, {3, 2, 0xFF00FF00u}, {4, 2, 0xFF0000FFu},
        {6, 4, 0xFF0000FFu}, {7, 2, BLACK},       {0, 1, BLACK},       {0, 5, BLACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel (" << c.x << ", " << c.y << ")");
        EXPECT_EQ(frame->GetPixel(c.x, c.y), c.argb);
    }
}

TEST_F(WindowTest, CachedTexturesSurviveReopeningTheWindow) {
    auto image = TestImage();
    DrawImageFrame(*image, 0, 1, 1);
    EXPECT_EQ(At(2, 2), 0xFF0000FFu);
    // The textures belonged to the old context; the new one must make its own.
    CloseWindow();
    OpenWindow(64, 48, 0, 60, 0);
    ClearFrame();
    DrawImageFrame(*image, 0, 1, 1);
    DrawImageFrame(*image, 1, 10, 1);
    EXPECT_EQ(At(2, 2), 0xFF0000FFu);
    EXPECT_EQ(At(10, 1), 0xFFFFFFFFu);
}

// A single-frame 1 by 1 image of one colour.
std::shared_ptr<Image> Dot(uint32_t argb) {
    auto sheet = PixelBuffer::Create(1, 1, PixelFormat::RGBA32);
    sheet->SetPixel(0, 0, argb);
    return Image::Cut(*sheet, 1, 1, 1, 1);
}

TEST_F(WindowTest, TexturesFollowTheirImagesLifetime) {
    GLDraw2DBackend& gl = Backend();
    auto kept = Dot(0xFF00FF00u);
    DrawImageFrame(*kept, 0, 0, 0);
    // Images die and new ones are made, often at an address a dead one had: each new image must
    // be drawn with its own pixels, never with a dead one's texture.
    constexpr int IMAGES = 16;
    auto colour = [](int i) { return 0xFF000000u | static_cast<uint32_t>((i + 1) * 0x0F0F0F); };
    for (int i = 0; i < IMAGES; ++i) {
        auto image = Dot(colour(i));
        DrawImageFrame(*image, 0, static_cast<float>(2 + i), 0);
    }
    auto frame = ReadFrame();
    for (int i = 0; i < IMAGES; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame->GetPixel(2 + i, 0), colour(i));
    }
    // At the present, the dead images' textures go; the live image keeps its own.
    PresentFrame(0);
    EXPECT_EQ(gl.CachedImages(), 1u);
    EXPECT_TRUE(gl.HoldsTextures(*kept));
    ClearFrame();
    DrawImageFrame(*kept, 0, 1, 1);
    EXPECT_EQ(At(1, 1), 0xFF00FF00u);

    // A copy that no shared pointer owns is drawn, but nothing is kept for it.
    const Image copy = *Dot(0xFFFF00FFu);
    DrawImageFrame(copy, 0, 3, 3);
    EXPECT_EQ(At(3, 3), 0xFFFF00FFu);
    EXPECT_FALSE(gl.HoldsTextures(copy));
    EXPECT_EQ(gl.CachedImages(), 1u);
}

TEST_F(WindowTest, CloseRequestIsReportedOnce) {
    EXPECT_FALSE(CloseRequested());
    // The application quitting, or the window manager closing this window alone.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    for (SDL_Event e : {quit, close}) {
        SCOPED_TRACE(e.type == SDL_QUIT ? "SDL_QUIT" : "SDL_WINDOWEVENT_CLOSE");
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        EXPECT_TRUE(CloseRequested());
        EXPECT_FALSE(CloseRequested());
    }
}

// Wide lines grow by whole pixels about the thin line's pixels.
TEST_F(WindowTest, WideLinesGrowByWholePixels) {
    SetLineWidth(3);
    DrawLine(10, 30, 50, 30, true);
    SetLineWidth(1);
    DrawLine(40, 5, 40, 20, true);
    const auto frame = ReadFrame();
    for (int y = 26; y <= 34; ++y) {
        EXPECT_EQ(frame->GetPixel(30, y) != BLACK, y >= 29 && y <= 31) << "row " << y;
    }
    for (int x = 38; x <= 42; ++x) {
        EXPECT_EQ(frame->GetPixel(x, 12) != BLACK, x == 40) << "column " << x;
    }
}

// A size change that the system reports is followed by the size queries and by the frame read
// back, and the window is to be drawn again.
TEST_F(WindowTest, AResizedWindowReportsItsNewSize) {
    EXPECT_EQ(WindowWidth(), 64);
    EXPECT_EQ(WindowHeight(), 48);
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    SDL_SetWindowSize(window, 100, 80);
    PollInput();
    EXPECT_TRUE(WindowExposed());
    EXPECT_EQ(WindowWidth(), 100);
    EXPECT_EQ(WindowHeight(), 80);
    const auto frame = ReadFrame();
    EXPECT_EQ(frame->width(), 100);
    EXPECT_EQ(frame->height(), 80);
}

TEST(SoftwareWindowTest, DrawsWithoutOpenGLAndShowsItsFrames) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowSettings settings;
    settings.renderer = Renderer::SOFTWARE;
    OpenWindow(64, 48, 60, settings);
    ASSERT_TRUE(WindowIsOpen());
    EXPECT_EQ(WindowRenderer(), Renderer::SOFTWARE);
    EXPECT_EQ(dynamic_cast<GLDraw2DBackend*>(CurrentDraw2DBackend()), nullptr);
    SetDrawingOrigin(0, 0);
    SetDrawingColour(0, 255, 0);
    ClearFrame();
    DrawLine(5, 10, 40, 10, true);
    const auto frame = ReadFrame();
    ASSERT_EQ(frame->width(), 64);
    for (int x = 3; x <= 42; ++x)
        EXPECT_EQ(frame->GetPixel(x, 10), x >= 5 && x <= 40 ? 0xFF00FF00u : BLACK) << x;
    PresentFrame(0);
    CloseWindow();
    EXPECT_EQ(WindowRenderer(), Renderer::GL);
}

TEST(SoftwareWindowTest, SoftwareRenderersAreKnownByName) {
    for (const char* name :
         {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa X11 swrast"})
        EXPECT_TRUE(IsSoftwareRenderer(name)) << name;
    for (const char* name :
         {"", "AMD Radeon RX 6600 (radeonsi, navi23)", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)"})
        EXPECT_FALSE(IsSoftwareRenderer(name)) << name;
}

TEST_F(WindowTest, PresentsWaitForTheirFrameSlots) {
    // At 100 frames a second each present waits for a slot 10 ms after the last, so ten of
    // them cannot take less than 100 ms (less one for the reading taken at the start).
    const uint32_t start = GetTicks();
    for (int i = 0; i < 10; ++i)
        PresentFrame(100);
    EXPECT_GE(static_cast<int32_t>(GetTicks() - start), 99);
}

TEST_F(WindowTest, WheelNotchesAccumulateAwayFromTheUser) {
    struct Step {
        int y;
        Uint32 direction;
        int32_t position;  // accumulated after the step
    } steps[] = {
        {2, SDL_MOUSEWHEEL_NORMAL, 2},  // two notches away from the user
        {-3, SDL_MOUSEWHEEL_NORMAL, -1},
        {1, SDL_MOUSEWHEEL_FLIPPED, -2},  // "natural" scrolling reports the other sign
    };
    for (const Step& s : steps) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = s.y;
        e.wheel.direction = s.direction;
        SDL_PushEvent(&e);
        PollInput();
        EXPECT_EQ(MouseWheel(), s.position);
    }
    EXPECT_EQ(MouseButton(0), 0);
    EXPECT_EQ(MouseButton(4), 0);
}

// Runs `body` with environment variables changed, then puts them back.
template <class F>
void WithEnvironment(std::initializer_list<std::pair<const char*, const char*>> vars, F body) {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (auto [name, value] : vars) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    body();
    for (auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TEST(WindowOpenTest, FailureNamesTheReasonAndLeavesNothingOpen) {
    struct Case {
        const char* driver;
        const char* display;
        const char* expected;
    } cases[] = {
        {"no-such-driver", nullptr, "no-such-driver not available"},
        {nullptr, nullptr, "no display is available"},
        {nullptr, ":97", "the display \":97\" cannot be reached"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        WithEnvironment(
            {{"SDL_VIDEODRIVER", c.driver}, {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", nullptr}},
            [&] {
                try {
                    OpenWindow(64, 48, 0, 60, 0);
                    ADD_FAILURE() << "the window opened";
                } catch (const WindowError& e) {
                    EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
                        << e.what();
                }
            });
        EXPECT_FALSE(WindowIsOpen());
        EXPECT_EQ(CurrentDraw2DBackend(), nullptr);
    }
    EXPECT_THROW(ReadFrame(), WindowError);
    EXPECT_FALSE(CloseRequested());
}

}  // namespace
}  // namespace tocklet

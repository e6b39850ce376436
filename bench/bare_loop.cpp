// The baseline for the clock's CPU use: an SDL2 window of the same size with an OpenGL context
// that only clears and presents, paced the same way as the clock (60 frames a second in whole
// milliseconds, then 10 ms of sleep), until it is asked to close. Whatever the clock costs above
// this is the cost of drawing its face.
#include <SDL2/SDL.h>
#include <SDL2/SDL_opengl.h>

#include <cstdio>

#include "tocklet/platform/pacer.h"

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Bare loop", SDL_WINDOWPOS_UNDEFINED,
                                          SDL_WINDOWPOS_UNDEFINED, 512, 512, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare_loop: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    tocklet::FramePacer pacer(SDL_GetTicks(), 60);
    for (;;) {
        bool quit = false;
        SDL_Event e;
        while (SDL_PollEvent(&e))
            quit = quit || e.type == SDL_QUIT;
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        const int wait = pacer.Advance(SDL_GetTicks());
        if (wait > 0) SDL_Delay(static_cast<Uint32>(wait));
        SDL_GL_SwapWindow(window);
        if (quit) break;
        SDL_Delay(10);
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

// The baseline beside the desktop game in bench/desktop.sh: the least an SDL2 program does to show
// a window. It opens a WIDTH x HEIGHT window with the game's window and renderer flags, presents
// one cleared frame, then waits in SDL_WaitEventTimeout for SECONDS (or until the window closes),
// drawing again only when the window is exposed. With "software" it takes SDL's software renderer
// drawing straight into the window's memory, as the game does where GL would draw on the CPU.
//
// usage: bench_sdl_minimal WIDTH HEIGHT SECONDS [software]
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const bool software = argc == 5 && std::strcmp(argv[4], "software") == 0;
    if (argc != 4 && !software) {
        std::fprintf(stderr, "usage: bench_sdl_minimal WIDTH HEIGHT SECONDS [software]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const double seconds = std::atof(argv[3]);
    if (width <= 0 || height <= 0 || !(seconds >= 0)) {
        std::fprintf(stderr, "bench_sdl_minimal: WIDTH and HEIGHT > 0, SECONDS >= 0\n");
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_sdl_minimal: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("sdl_minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                         height, SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE);
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Renderer* renderer =
        window && !software ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        std::fprintf(stderr, "bench_sdl_minimal: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    const auto draw = [renderer] {
        // Not black, so that the frame shows against the empty screen.
        SDL_SetRenderDrawColor(renderer, 40, 90, 160, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
    };
    draw();
    const Uint64 end = SDL_GetTicks64() + static_cast<Uint64>(seconds * 1000);
    bool running = true;
    while (running && SDL_GetTicks64() < end) {
        SDL_Event event;
        if (!SDL_WaitEventTimeout(&event, 100)) continue;
        if (event.type == SDL_QUIT) running = false;
        if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED) draw();
    }
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

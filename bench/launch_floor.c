/* The floor of bench_launch's cold start: a program that does nothing but is linked with SDL2
 * and SDL2_image, the libraries every run of the game needs at start. Asking each for its version
 * keeps both required however the linker is set up. */
#include <SDL.h>
#include <SDL_image.h>

int main(void) {
    SDL_version version;
    SDL_GetVersion(&version);
    return IMG_Linked_Version() != NULL && version.major == 2 ? 0 : 1;
}

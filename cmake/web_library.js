// JavaScript helpers of the emscripten runtime that the SDL2 built from Debian's source calls
// (its audio resumes the AudioContext at the first gesture, its timers call back into the game)
// but that this emscripten does not include by itself. Linked into the browser build.
mergeInto(LibraryManager.library, {
  minimart_sdl_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  minimart_sdl_helpers: function () {},
});

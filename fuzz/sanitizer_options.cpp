// Defaults for AddressSanitizer in every fuzz target; ASAN_OPTIONS still overrides them.
//
// An analysis frees everything it allocated before it returns, so a use after free can only
// happen within one input. The default quarantine of 256 MB keeps freed memory away from reuse
// for thousands of inputs, and every allocation then lands on memory the kernel must fault in
// afresh; 16 MB still holds the frees of many whole analyses and stays in the caches.
extern "C" const char* __asan_default_options() {  // NOLINT: the name the runtime looks up
  return "quarantine_size_mb=16";
}

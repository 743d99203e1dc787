# zda-dump's code as one static library per room, each room a folder under host/ that links only
# the rooms below it. The floors, lowest first (a room's rank is its place in this list):
#
#   system   files, processes, the console, text encodings, signals, terminal-safe text
#   picture  the picture decoder: RGBA rows of the image data and the bytes behind each pixel
#   plugin   the plug-in's library: locating, checking and loading it, its exports
#   model    one examined file: the decoded blocks, coverage, diagnosis, the rules' findings
#   views    the tree, the JSON, the page and the lines of --check
#   check    --check: its inputs, its run, the workers
#   cli      the program: the command line and main()
#
# scripts/check-layers (the includes) and scripts/check-layer-symbols (the object code, through
# tests/linux/layers.cmake) both take the ranks from this list.
set(ZDA_HOST_ROOMS system picture plugin model views check cli)

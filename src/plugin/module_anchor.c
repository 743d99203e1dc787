/* The shared plug-in is built from the static library taken whole; this file only gives the
   library target a source of its own where no export table or resource file is needed. */
typedef int zda_module_anchor;

// Stops a picture download's request in the page: emscripten's fetch_close only forgets it.
mergeInto(LibraryManager.library, {
  cm_browser_abort_fetch__deps: ['$Fetch'],
  cm_browser_abort_fetch: function(id) {
    // The fetch library numbers its requests from one.
    var request = Fetch.xhrs[id - 1];
    if (request) request.abort();
  },
});

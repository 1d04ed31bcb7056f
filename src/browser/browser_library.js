// What the game calls in the page: the profile kept after each write (browser_pre.js), and the end of
// a run told to the page.
mergeInto(LibraryManager.library, {
  cm_browser_profile_committed__deps: ['$FS'],
  cm_browser_profile_committed: function() {
    CMProfileKeeper.committed();
  },

  // SDL's audio and event glue call the two others by name, and nothing else would bring them in.
  cm_browser_run_ended__deps: ['$FS', '$autoResumeAudioContext', '$dynCall'],
  cm_browser_run_ended: function(status) {
    Module['exitStatus'] = status;
    CMProfileKeeper.copy();
    if (Module['onRunEnded']) Module['onRunEnded'](status);
  },
});

// What the game calls in the page: the profile copied to IndexedDB after each write, and the end of a
// run told to the page.
mergeInto(LibraryManager.library, {
  // One copy at a time: writes that land while one runs are taken by one more copy after it.
  $CMProfileSync: {
    running: false,
    again: false,
    run: function() {
      if (CMProfileSync.running) {
        CMProfileSync.again = true;
        return;
      }
      CMProfileSync.running = true;
      CMProfileSync.again = false;
      FS.syncfs(false, function(error) {
        CMProfileSync.running = false;
        if (error) {
          err('profile: cannot keep the profile in the browser\'s storage: ' + error);
        } else {
          Module['profileCopies'] = (Module['profileCopies'] || 0) + 1;
        }
        if (CMProfileSync.again) {
          CMProfileSync.run();
        } else if (Module['onProfileKept']) {
          Module['onProfileKept']();
        }
      });
    },
  },

  cm_browser_profile_committed__deps: ['$CMProfileSync', '$FS'],
  cm_browser_profile_committed: function() {
    CMProfileSync.run();
  },

  // SDL's audio and event glue call the two others by name, and nothing else would bring them in.
  cm_browser_run_ended__deps: ['$CMProfileSync', '$autoResumeAudioContext', '$dynCall'],
  cm_browser_run_ended: function(status) {
    Module['exitStatus'] = status;
    CMProfileSync.run();
    if (Module['onRunEnded']) Module['onRunEnded'](status);
  },
});

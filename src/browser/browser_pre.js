// Before main: the profile's folder in IndexedDB, filled from there, so the saved game is back.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/profile');
  FS.mount(IDBFS, {}, '/profile');
  addRunDependency('profile');
  FS.syncfs(true, function(error) {
    if (error) err('profile: cannot read the saved profile from the browser\'s storage: ' + error);
    removeRunDependency('profile');
  });
});

// The runtime's windows are added to this folder.

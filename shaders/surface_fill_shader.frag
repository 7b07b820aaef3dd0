#version 450
// vertex: object
// Depth of an opaque reef batch whose coverage never falls below the
// surface stage's cut-off: nothing to test, so the depth test and write
// happen ahead of this empty stage.

void main() {}

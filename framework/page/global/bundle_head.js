// The global API object: the pages' named interface to the commands. Built in one strict function;
// the result is kept in a global and then put on window with a plain assignment, so a page may
// still replace it for itself.
var __TARNWELL_BUNDLE__ = (function () {
  'use strict'

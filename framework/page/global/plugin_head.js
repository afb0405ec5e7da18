// A plugin's namespace on the global API object. Nothing happens unless the global API bundle ran.
if ('__TARNWELL__' in window) {
  ;(function () {
    'use strict'

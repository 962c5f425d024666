// Makes the Ruffle player and starts movie.swf in it.
(function () {
    "use strict";
    window.RufflePlayer = window.RufflePlayer || {};
    window.RufflePlayer.config = {
        publicPath: new URL("ruffle/", document.baseURI).href,
        polyfills: false,
        autoplay: "on",
        unmuteOverlay: "hidden",
        splashScreen: false,
        contextMenu: "off",
        warnOnUnsupportedContent: false,
        showSwfDownload: false,
        letterbox: "off",
        scale: "exactfit",
        quality: "high",
        wmode: "transparent",
        backgroundColor: null,
        allowScriptAccess: true,
        preferredRenderer: "canvas",
        logLevel: "error",
    };
    const player = window.RufflePlayer.newest().createPlayer();
    player.id = "player";
    document.body.appendChild(player);
    window.zorvikReadLocal("movie.swf")
        .then((movie) => player.load({ data: movie, swfFileName: "movie.swf" }))
        .catch((error) => console.error("The movie could not be started: " + error));
})();

// The page's own files come through the program's URL scheme, which this engine's fetch() does
// not accept: requests for them go through XMLHttpRequest instead. Anything else is fetched as
// usual.
(function () {
    "use strict";
    const nativeFetch = window.fetch.bind(window);
    const types = { wasm: "application/wasm", js: "text/javascript", swf: "application/x-shockwave-flash" };

    window.zorvikReadLocal = function (url) {
        return new Promise((resolve, reject) => {
            const request = new XMLHttpRequest();
            request.open("GET", url);
            request.responseType = "arraybuffer";
            request.onload = () => request.status === 200 || request.status === 0
                ? resolve(request.response)
                : reject(new TypeError("Failed to fetch " + url));
            request.onerror = () => reject(new TypeError("Failed to fetch " + url));
            request.send();
        });
    };

    window.fetch = function (input, init) {
        const url = input instanceof Request ? input.url : String(input);
        if (new URL(url, document.baseURI).protocol !== location.protocol) {
            return nativeFetch(input, init);
        }
        const extension = url.split(/[?#]/)[0].split(".").pop();
        return window.zorvikReadLocal(url).then((body) => new Response(body, {
            status: 200,
            headers: { "Content-Type": types[extension] || "application/octet-stream" },
        }));
    };
})();

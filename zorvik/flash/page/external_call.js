// The Flash control's external interface on Ruffle: zorvikCallFunction takes the XML <invoke>
// request, calls the ExternalInterface callback that the movie registered under that name with
// the request's arguments, and returns the answer as the control's XML. An unknown function, a
// bad request, a failing call or no answer (undefined) give "".
(function () {
    "use strict";

    function fromXml(node) {
        const children = Array.from(node.children);
        switch (node.nodeName) {
            case "string": return node.textContent;
            case "number": return Number(node.textContent);
            case "true": return true;
            case "false": return false;
            case "null": return null;
            case "undefined": return undefined;
            case "array": {
                const array = [];
                for (const property of children) {
                    array[Number(property.getAttribute("id"))] = fromXml(property.firstElementChild);
                }
                return array;
            }
            case "object": {
                const object = {};
                for (const property of children) {
                    object[property.getAttribute("id")] = fromXml(property.firstElementChild);
                }
                return object;
            }
            default: throw new Error("unknown value <" + node.nodeName + ">");
        }
    }

    function escapeXml(text) {
        return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
            .replace(/"/g, "&quot;").replace(/'/g, "&apos;");
    }

    function toXml(value) {
        if (value === undefined) return "<undefined/>";
        if (value === null) return "<null/>";
        if (value === true) return "<true/>";
        if (value === false) return "<false/>";
        if (typeof value === "number") return "<number>" + value + "</number>";
        if (typeof value === "string") return "<string>" + escapeXml(value) + "</string>";
        const property = (id, item) => '<property id="' + escapeXml(id) + '">' + toXml(item) + "</property>";
        if (Array.isArray(value)) {
            return "<array>" + value.map((item, i) => property(i, item)).join("") + "</array>";
        }
        return "<object>" + Object.keys(value).map((key) => property(key, value[key])).join("") + "</object>";
    }

    window.zorvikCallFunction = function (request) {
        try {
            const document_ = new DOMParser().parseFromString(request, "application/xml");
            const invoke = document_.documentElement;
            if (document_.getElementsByTagName("parsererror").length || invoke.nodeName !== "invoke") {
                return "";
            }
            const name = invoke.getAttribute("name");
            const player = document.getElementById("player");
            // The movie's callbacks are the player element's own properties (each calls into the
            // movie); its methods are not.
            if (!name || !player || !Object.prototype.hasOwnProperty.call(player, name)) {
                return "";
            }
            const list = Array.from(invoke.children).find((node) => node.nodeName === "arguments");
            const args = list ? Array.from(list.children).map(fromXml) : [];
            const answer = player[name](...args);
            return answer === undefined ? "" : toXml(answer);
        } catch (error) {
            return "";
        }
    };
})();

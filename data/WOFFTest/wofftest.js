// The web font test page: builds the feature toggles, axis sliders, size
// samples and preview lines from the values the page defines, and tells
// whether the browser loaded the font. Font data only ever reaches the page
// as text (textContent) or through style properties.
(function () {
  "use strict";
  var family = "WebFontTest";
  var sizes = [12, 16, 24, 36, 48, 72];
  var featureState = {};
  var axisValues = {};
  var samples = [];

  function element(tag, className, text) {
    var e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function validTag(tag) {
    return typeof tag === "string" && /^[\x20-\x7e]{4}$/.test(tag) && tag.indexOf('"') < 0 && tag.indexOf("\\") < 0;
  }

  function applySettings() {
    var features = [];
    Object.keys(featureState).forEach(function (tag) {
      features.push('"' + tag + '" ' + (featureState[tag] ? 1 : 0));
    });
    var variations = [];
    Object.keys(axisValues).forEach(function (tag) {
      variations.push('"' + tag + '" ' + axisValues[tag]);
    });
    samples.forEach(function (s) {
      s.style.fontFeatureSettings = features.length ? features.join(", ") : "normal";
      s.style.fontVariationSettings = variations.length ? variations.join(", ") : "normal";
    });
  }

  function sample(text, size) {
    var s = element("div", "sample", text);
    s.style.fontSize = size + "px";
    s.dir = "auto";
    samples.push(s);
    return s;
  }

  function buildFeatures() {
    var list = document.getElementById("feature-list");
    otFeatures.forEach(function (f) {
      var tag = String(f[0]);
      if (!validTag((tag + "    ").substring(0, 4))) return;
      tag = (tag + "    ").substring(0, 4);
      featureState[tag] = !!f[2];
      var label = element("label", "feature");
      var box = element("input");
      box.type = "checkbox";
      box.checked = featureState[tag];
      box.addEventListener("change", function () {
        featureState[tag] = box.checked;
        applySettings();
      });
      label.appendChild(box);
      label.appendChild(document.createTextNode(" " + tag.trim() + " - " + String(f[1])));
      list.appendChild(label);
    });
  }

  function buildAxes() {
    var list = document.getElementById("axis-list");
    var sliders = {};
    if (!axes.length) document.getElementById("axes-section").style.display = "none";
    axes.forEach(function (a) {
      if (!validTag(a.tag)) return;
      axisValues[a.tag] = a.def;
      var row = element("div", "axis");
      var value = element("span", "", String(a.def));
      var slider = element("input");
      slider.type = "range";
      slider.min = a.min;
      slider.max = a.max;
      slider.step = "any";
      slider.value = a.def;
      slider.addEventListener("input", function () {
        axisValues[a.tag] = Number(slider.value);
        value.textContent = slider.value;
        applySettings();
      });
      sliders[a.tag] = {slider: slider, value: value};
      row.appendChild(element("span", "", a.name + " (" + a.tag + ") "));
      row.appendChild(slider);
      row.appendChild(document.createTextNode(" "));
      row.appendChild(value);
      list.appendChild(row);
    });
    var buttons = document.getElementById("instance-list");
    instances.forEach(function (instance) {
      var button = element("button", "", instance.name);
      button.type = "button";
      button.addEventListener("click", function () {
        instance.location.forEach(function (l) {
          var s = sliders[l[0]];
          if (!s) return;
          s.slider.value = l[1];
          s.value.textContent = String(l[1]);
          axisValues[l[0]] = Number(l[1]);
        });
        applySettings();
      });
      buttons.appendChild(button);
    });
  }

  function buildSamples() {
    var text = previewText.length ? previewText[0] : fontName;
    var list = document.getElementById("size-list");
    sizes.forEach(function (size) {
      list.appendChild(element("div", "size-label", size + " px"));
      list.appendChild(sample(text, size));
    });
    var preview = document.getElementById("preview-list");
    previewText.forEach(function (line) {
      preview.appendChild(sample(line, 24));
    });
  }

  function showStatus() {
    var status = document.getElementById("font-status");
    var query = "16px \"" + family + "\"";
    document.fonts.load(query).then(function (faces) {
      var loaded = faces.length > 0 && faces.every(function (f) { return f.status === "loaded"; });
      status.textContent = loaded && document.fonts.check(query) ? "loaded" : "not loaded";
    }, function () {
      status.textContent = "not loaded";
    });
  }

  document.title = fontName + " - web font test";
  document.getElementById("font-name").textContent = fontName;
  document.body.dir = initialDir === "RTL" ? "rtl" : "ltr";
  buildFeatures();
  buildAxes();
  buildSamples();
  applySettings();
  showStatus();
})();

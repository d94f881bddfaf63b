// A choice in the filter form shows its view at once; a date typed in makes the period custom;
// the browser's own zone is offered beside the zone choice.
document.addEventListener("DOMContentLoaded", function () {
  var form = document.getElementById("filters");
  if (!form) return;
  form.querySelectorAll("select").forEach(function (select) {
    select.addEventListener("change", function () {
      if (select.name !== "period" || select.value !== "custom") form.submit();
    });
  });
  form.querySelectorAll("input[type=date]").forEach(function (input) {
    input.addEventListener("change", function () { form.elements.period.value = "custom"; });
  });
  // The browser's own zone as a suggestion beside the zone choice, when the server lists it and
  // the page is in another one.
  var zone = form.elements.tz, own = "";
  try {
    own = Intl.DateTimeFormat().resolvedOptions().timeZone || "";
  } catch (e) {
    return;
  }
  if (!zone || !own || zone.dataset.zone === own) return;
  var listed = Array.prototype.some.call(zone.options, function (option) {
    return option.value === own;
  });
  if (!listed) return;
  var suggest = document.createElement("button");
  suggest.type = "button";
  suggest.id = "own-zone";
  suggest.textContent = "Use my zone, " + own;
  suggest.addEventListener("click", function () {
    zone.value = own;
    form.submit();
  });
  zone.parentNode.insertAdjacentElement("afterend", suggest);
});
